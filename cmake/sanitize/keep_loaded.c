/* Preloaded into the sanitizer test runs only. The leak checker reads the globals of loaded
   libraries alone and names a frame only by a library still loaded: one unloaded at exit (a
   graphics driver, an X extension the window system opened on demand) turns what its globals
   held into leaks it cannot name nor suppress. Libraries therefore stay loaded to the end. */
int dlclose(void *handle) {
  (void)handle;
  return 0;
}
