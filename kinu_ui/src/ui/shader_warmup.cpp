/*
 * Makes one draw with the renderer's shaders and state in a second GL context on a background
 * thread, ahead of the window's first frame. The window's thread reads what identifies its context
 * and hands it over as plain values; the thread then opens its own display, finds the same
 * configuration, makes a hidden window and context, draws once and takes it all down. A step that
 * fails ends the attempt quietly, and the first frame goes ahead without it. A promise tells the
 * waiting frame that the thread is done, while the thread itself is joined separately.
 */
#include "ui/shader_warmup.hpp"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "ui/retained_frame.hpp"
#include "ui/x11_window.hpp"

namespace kinu::ui {
namespace {

// The renderer back end's program for GLSL 1.30 and 1.50, which it gives after its version line,
// word for word: the GL's cache knows a draw by its program.
constexpr const char* vertex_source =
    "uniform mat4 ProjMtx;\n"
    "in vec2 Position;\n"
    "in vec2 UV;\n"
    "in vec4 Color;\n"
    "out vec2 Frag_UV;\n"
    "out vec4 Frag_Color;\n"
    "void main()\n"
    "{\n"
    "    Frag_UV = UV;\n"
    "    Frag_Color = Color;\n"
    "    gl_Position = ProjMtx * vec4(Position.xy,0,1);\n"
    "}\n";
// The names of the uniforms and inputs are looked up again in `draw_as_the_renderer`; if one
// differs there, the lookup gives -1 and nothing is drawn.
constexpr const char* fragment_source =
    "uniform sampler2D Texture;\n"
    "in vec2 Frag_UV;\n"
    "in vec4 Frag_Color;\n"
    "out vec4 Out_Color;\n"
    "void main()\n"
    "{\n"
    "    Out_Color = Frag_Color * texture(Texture, Frag_UV.st);\n"
    "}\n";

// The library's vertex: position and texture coordinates as two floats each, then the colour as
// four bytes.
struct Vertex {
  // Position starts at byte 0, texture coordinates at 8 and the colour at 16; the attribute
  // pointers take these offsets from the struct.
  float x, y, u, v;
  std::uint32_t colour;
};
// Four floats and four bytes make 16 + 4 = 20. The struct's size is also the stride given to the
// GL, so padding would make this another vertex layout than the renderer's.
static_assert(sizeof(Vertex) == 20);

// The entry points past GL 1.1, from the GL of the context current on the calling thread.
struct Gl {
  PFNGLCREATESHADERPROC create_shader = nullptr;
  PFNGLSHADERSOURCEPROC shader_source = nullptr;
  PFNGLCOMPILESHADERPROC compile_shader = nullptr;
  PFNGLDELETESHADERPROC delete_shader = nullptr;
  PFNGLCREATEPROGRAMPROC create_program = nullptr;
  PFNGLATTACHSHADERPROC attach_shader = nullptr;
  PFNGLLINKPROGRAMPROC link_program = nullptr;
  PFNGLUSEPROGRAMPROC use_program = nullptr;
  PFNGLDELETEPROGRAMPROC delete_program = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC uniform_location = nullptr;
  PFNGLGETATTRIBLOCATIONPROC attrib_location = nullptr;
  PFNGLUNIFORM1IPROC uniform_1i = nullptr;
  PFNGLUNIFORMMATRIX4FVPROC uniform_matrix_4fv = nullptr;
  PFNGLGENBUFFERSPROC gen_buffers = nullptr;
  PFNGLBINDBUFFERPROC bind_buffer = nullptr;
  PFNGLBUFFERDATAPROC buffer_data = nullptr;
  PFNGLDELETEBUFFERSPROC delete_buffers = nullptr;
  PFNGLGENVERTEXARRAYSPROC gen_vertex_arrays = nullptr;
  PFNGLBINDVERTEXARRAYPROC bind_vertex_array = nullptr;
  PFNGLDELETEVERTEXARRAYSPROC delete_vertex_arrays = nullptr;
  PFNGLENABLEVERTEXATTRIBARRAYPROC enable_attrib = nullptr;
  PFNGLVERTEXATTRIBPOINTERPROC attrib_pointer = nullptr;
  PFNGLBLENDEQUATIONPROC blend_equation = nullptr;
  PFNGLBLENDFUNCSEPARATEPROC blend_func_separate = nullptr;
  PFNGLACTIVETEXTUREPROC active_texture = nullptr;
  // Null unless `load_base_vertex` has run; the draw takes null as the sign to use plain
  // glDrawElements and to leave primitive restart alone.
  PFNGLDRAWELEMENTSBASEVERTEXPROC draw_elements_base_vertex = nullptr;  // none before GL 3.2

  // Stops at the first entry point not found and leaves those after it null, so none may be called
  // once this has returned false.
  bool load() {
    return entry(create_shader, "glCreateShader") && entry(shader_source, "glShaderSource") &&
           entry(compile_shader, "glCompileShader") && entry(delete_shader, "glDeleteShader") &&
           entry(create_program, "glCreateProgram") && entry(attach_shader, "glAttachShader") &&
           entry(link_program, "glLinkProgram") && entry(use_program, "glUseProgram") &&
           entry(delete_program, "glDeleteProgram") &&
           entry(uniform_location, "glGetUniformLocation") &&
           entry(attrib_location, "glGetAttribLocation") && entry(uniform_1i, "glUniform1i") &&
           entry(uniform_matrix_4fv, "glUniformMatrix4fv") && entry(gen_buffers, "glGenBuffers") &&
           entry(bind_buffer, "glBindBuffer") && entry(buffer_data, "glBufferData") &&
           entry(delete_buffers, "glDeleteBuffers") &&
           entry(gen_vertex_arrays, "glGenVertexArrays") &&
           entry(bind_vertex_array, "glBindVertexArray") &&
           entry(delete_vertex_arrays, "glDeleteVertexArrays") &&
           entry(enable_attrib, "glEnableVertexAttribArray") &&
           entry(attrib_pointer, "glVertexAttribPointer") &&
           entry(blend_equation, "glBlendEquation") &&
           entry(blend_func_separate, "glBlendFuncSeparate") &&
           entry(active_texture, "glActiveTexture");
  }
  // Past GL 3.1, where the renderer draws with a base vertex.
  bool load_base_vertex() { return entry(draw_elements_base_vertex, "glDrawElementsBaseVertex"); }

 private:
  template <class F>
  static bool entry(F& f, const char* name) {
    // GLX may return an address even for a function the context does not support, so a non-null
    // result is no proof of support; this is why `warm_up` checks the version before it loads the
    // base vertex call.
    f = reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
    return f != nullptr;
  }
};

// Where the warm-up draws: a display connection of its own to the window's X server, so that
// nothing of the window's connection is shared with another thread, and the frame buffer
// configuration of the window's context, so that the GL's screen, and the format of what is drawn
// into, are the window's.
struct Target {
  std::string display_name;
  int screen = 0;
  // The id rather than the GLXFBConfig itself, since that handle belongs to the display connection
  // it came from; `config_of` finds its counterpart on the new connection.
  int config_id = 0;
  std::string version_line;  // the renderer's GLSL version line, with its line feed
  // Must agree with `version_line`: GLSL 1.50 needs a 3.2 context.
  bool core = false;         // a 3.2 core context, else 3.0
};

// The configuration of that id on the display's screen; none without one.
GLXFBConfig config_of(Display* display, int screen, int id) {
  GLXFBConfig found = nullptr;
  int count = 0;
  GLXFBConfig* configs = glXGetFBConfigs(display, screen, &count);
  for (int i = 0; i < count && found == nullptr; ++i) {
    int config_id = 0;
    if (glXGetFBConfigAttrib(display, configs[i], GLX_FBCONFIG_ID, &config_id) == Success &&
        config_id == id) {
      found = configs[i];
    }
  }
  // Frees only the array; the configuration picked from it stays usable while the display is open.
  if (configs != nullptr) XFree(configs);
  return found;
}

// One draw as the renderer back end makes it (its program, vertex layout, a texture as its fonts'
// and its render state), of a triangle with no area, so that the GL compiles its code for them.
void draw_as_the_renderer(const Gl& gl, const Target& t) {
  // The GL joins the strings in order, which puts the version directive first, as GLSL demands;
  // its line feed keeps the first declaration off the directive's line.
  const char* vertex[] = {t.version_line.c_str(), vertex_source};
  const char* fragment[] = {t.version_line.c_str(), fragment_source};
  const GLuint vertex_shader = gl.create_shader(GL_VERTEX_SHADER);
  gl.shader_source(vertex_shader, 2, vertex, nullptr);
  gl.compile_shader(vertex_shader);
  const GLuint fragment_shader = gl.create_shader(GL_FRAGMENT_SHADER);
  gl.shader_source(fragment_shader, 2, fragment, nullptr);
  gl.compile_shader(fragment_shader);
  const GLuint program = gl.create_program();
  gl.attach_shader(program, vertex_shader);
  gl.attach_shader(program, fragment_shader);
  gl.link_program(program);
  // The shaders are still attached, so this only marks them; they go when the program is deleted.
  gl.delete_shader(vertex_shader);
  gl.delete_shader(fragment_shader);
  const GLint texture_at = gl.uniform_location(program, "Texture");
  const GLint projection_at = gl.uniform_location(program, "ProjMtx");
  const GLint position_at = gl.attrib_location(program, "Position");
  const GLint uv_at = gl.attrib_location(program, "UV");
  const GLint colour_at = gl.attrib_location(program, "Color");
  // Also catches a failed compile or link, which is not asked about above: a program that did not
  // link gives -1 for each location.
  if (texture_at < 0 || projection_at < 0 || position_at < 0 || uv_at < 0 || colour_at < 0) {
    gl.delete_program(program);
    return;
  }

  // As the fonts' texture: RGBA bytes sampled linearly, its sides powers of two.
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  const std::uint32_t white = 0xffffffff;
  // One texel will do, since 1 is itself a power of two (2 to the 0).
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);

  const Vertex vertices[3] = {
      {0, 0, 0, 0, 0xffffffff}, {0, 0, 0, 0, 0xffffffff}, {0, 0, 0, 0, 0xffffffff}};
  const GLushort indices[3] = {0, 1, 2};
  GLuint vertex_array = 0, buffers[2] = {0, 0};
  // A core context needs a vertex array bound before attributes can be set, and the array records
  // the index buffer's binding, so it comes before both.
  gl.gen_vertex_arrays(1, &vertex_array);
  gl.bind_vertex_array(vertex_array);
  gl.gen_buffers(2, buffers);
  gl.bind_buffer(GL_ARRAY_BUFFER, buffers[0]);
  gl.buffer_data(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STREAM_DRAW);
  gl.bind_buffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  gl.buffer_data(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STREAM_DRAW);
  // With a buffer bound, the GL reads the pointer argument as a byte offset into that buffer.
  const auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
  gl.enable_attrib(static_cast<GLuint>(position_at));
  gl.enable_attrib(static_cast<GLuint>(uv_at));
  gl.enable_attrib(static_cast<GLuint>(colour_at));
  gl.attrib_pointer(static_cast<GLuint>(position_at), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                    at(offsetof(Vertex, x)));
  gl.attrib_pointer(static_cast<GLuint>(uv_at), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                    at(offsetof(Vertex, u)));
  // GL_TRUE scales the bytes to 0 to 1, so 255 reaches the shader as 1.0.
  gl.attrib_pointer(static_cast<GLuint>(colour_at), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                    at(offsetof(Vertex, colour)));

  // This state is part of what the GL compiles code for, so it has to follow the renderer's; a
  // draw with other state could leave the first frame with code still to compile.
  glEnable(GL_BLEND);
  gl.blend_equation(GL_FUNC_ADD);
  // Alpha has factors of its own: a source alpha of 0.5 over a destination of 1 gives 0.5 × 1 + 1
  // × 0.5 = 1, so an opaque target stays opaque.
  gl.blend_func_separate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_SCISSOR_TEST);
  // Primitive restart came with GL 3.1, so a 3.0 context would report an error; the pointer is set
  // only from 3.2 on.
  if (gl.draw_elements_base_vertex != nullptr) glDisable(GL_PRIMITIVE_RESTART);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glViewport(0, 0, 1, 1);
  glScissor(0, 0, 1, 1);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Comes before the uniforms, which are set on the program in use.
  gl.use_program(program);
  gl.uniform_1i(texture_at, 0);
  gl.uniform_matrix_4fv(projection_at, 1, GL_FALSE, identity);
  gl.active_texture(GL_TEXTURE0);
  // A null index pointer means offset 0 in the bound index buffer, and a base vertex of 0 leaves
  // the indices as they are.
  if (gl.draw_elements_base_vertex != nullptr) {
    gl.draw_elements_base_vertex(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr, 0);
  } else {
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
  }
  // Waits until the GL has carried out the draw; otherwise the thread could report that it is done
  // with the work still queued.
  glFinish();

  gl.use_program(0);
  gl.delete_program(program);
  gl.bind_vertex_array(0);
  gl.delete_vertex_arrays(1, &vertex_array);
  gl.delete_buffers(2, buffers);
  glDeleteTextures(1, &texture);
}

void warm_up(Display* display, GLXFBConfig config, const Target& t) {
  // The window below must have the visual of the configuration, or the context could not be made
  // current on it.
  XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
  const auto create_context = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
  if (visual == nullptr || create_context == nullptr) {
    if (visual != nullptr) XFree(visual);
    return;
  }
  const ::Window root = RootWindow(display, visual->screen);
  // A window whose visual or depth differs from its parent's needs its own colormap and border
  // pixel, or the X server refuses it with BadMatch; the zeroed struct supplies a border pixel of
  // 0.
  XSetWindowAttributes attributes{};
  attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
  // Never mapped: nothing of it is ever shown.
  const ::Window window = XCreateWindow(display, root, 0, 0, 1, 1, 0, visual->depth, InputOutput,
                                        visual->visual, CWColormap | CWBorderPixel, &attributes);
  // The attributes the window's context was made with.
  const int core[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                      3,
                      GLX_CONTEXT_MINOR_VERSION_ARB,
                      2,
                      GLX_CONTEXT_PROFILE_MASK_ARB,
                      GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                      0};
  const int fallback[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 0, 0};
  // Shares no objects with another context, so nothing made here can touch the window's textures
  // or programs.
  GLXContext context = create_context(display, config, nullptr, True, t.core ? core : fallback);
  if (context != nullptr && glXMakeCurrent(display, window, context)) {
    Gl gl;
    if (gl.load()) {
      GLint major = 0, minor = 0;
      glGetIntegerv(GL_MAJOR_VERSION, &major);
      glGetIntegerv(GL_MINOR_VERSION, &minor);
      // 3.1 gives 31 and is left out, 3.2 gives 32. The context is asked, not `t.core`, because a
      // request for 3.0 may be answered with a later version.
      if (major * 10 + minor >= 32) (void)gl.load_base_vertex();
      draw_as_the_renderer(gl, t);
    }
    // Released first, since a context that is still current is not destroyed until it is let go.
    glXMakeCurrent(display, 0, nullptr);
  }
  if (context != nullptr) glXDestroyContext(display, context);
  XDestroyWindow(display, window);
  XFreeColormap(display, attributes.colormap);
  XFree(visual);
  XFlush(display);
}

}  // namespace

// Each early return leaves `thread_` and `done_` as they were, so when nothing was started both
// waits return at once. A second call does nothing while an earlier thread has not been joined.
void ShaderWarmup::start(void* window, const char* glsl_version) {
  if (thread_.joinable() || glsl_version == nullptr || !software_rasteriser()) return;
  const std::optional<X11Window> x11 = x11_window_of(window);
  GLXContext current = glXGetCurrentContext();
  if (!x11 || current == nullptr) return;
  int id = 0, screen = 0;
  if (glXQueryContext(x11->display, current, GLX_FBCONFIG_ID, &id) != Success ||
      glXQueryContext(x11->display, current, GLX_SCREEN, &screen) != Success) {
    return;
  }
  Target target;
  // Copied into a string of its own, so the thread does not read memory of the window's display.
  target.display_name = DisplayString(x11->display);
  target.screen = screen;
  target.config_id = id;
  target.version_line = std::string(glsl_version) + "\n";
  // Only this exact string selects the core context; "#version 130", for example, gets the 3.0
  // one.
  target.core = std::string_view(glsl_version) == "#version 150";
  std::promise<void> done;
  // Taken before the promise moves into the thread, after which this function can no longer reach
  // it.
  std::future<void> finished = done.get_future();
  try {
    thread_ = std::thread([target = std::move(target), done = std::move(done)]() mutable {
      if (Display* display = XOpenDisplay(target.display_name.c_str())) {
        if (GLXFBConfig config = config_of(display, target.screen, target.config_id))
          warm_up(display, config, target);
        XCloseDisplay(display);
      }
      // Reached also when the display did not open or the configuration was not found, so a failed
      // warm-up does not hold the first frame for the whole limit.
      done.set_value();
    });
    // Set only once the thread exists: if creating it throws, `done_` stays invalid and the first
    // frame does not wait.
    done_ = std::move(finished);
  } catch (const std::system_error&) {
    // Without the thread the first frame compiles the code itself.
  }
}

// Running out of time and finishing are treated alike: with a limit of 400 ms, a warm-up that
// needs 30 ms more costs 30, a stuck one 400. In the latter case the thread goes on and is joined
// later by `wait`.
void ShaderWarmup::wait_for_first_frame(std::chrono::milliseconds longest) {
  if (!done_.valid()) return;
  (void)done_.wait_for(longest);
  // Makes later calls return at once. Dropping a future that came from a promise does not block,
  // so a thread still running does not hold up the frame here.
  done_ = {};
}

}  // namespace kinu::ui
