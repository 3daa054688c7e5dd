/*
 * The module's C interface, for the host app that embeds it.
 *
 *   [SECTION] Version         CORVANE_VERSION_*, corvane_version()
 *   [SECTION] Status          corvane_status, what every call that can fail returns
 *   [SECTION] Settings        corvane_settings_new/_free/_set_*: an opaque handle for corvane_start()
 *   [SECTION] Module          corvane_start(), corvane_stop()
 *   [SECTION] Messages        corvane_message_set_sink(), corvane_message_send(): the JSON texts
 *   [SECTION] Log             corvane_log_level, corvane_log_set_sink()
 *   [SECTION] Main loop       corvane_loop_run_frame(), corvane_loop_wait(), corvane_loop_skip_time()
 *   [SECTION] Screens         corvane_screen_render(), corvane_screen_run_command()
 *   [SECTION] Pointer input   corvane_pointer_phase, corvane_pointer_send()
 *   [SECTION] Device readings corvane_device_set_*(), corvane_device_run_command()
 *   [SECTION] Compatibility   the three calls of the first hosts, kept under their first names
 *
 * Names: corvane_<verb> for the module as a whole, corvane_<object>_<verb> for everything else.
 *
 * Stability: the host sees no struct of the module's; settings live behind a handle and readings
 * are plain arguments, so a newer library adds functions and enumerators but never moves a field
 * under a host built against an older one. Enumerations passed in are taken as int, so that a
 * value the library does not know (from a newer header, or a mistake) is refused as
 * CORVANE_ERROR_BAD_ARGUMENT instead of being undefined inside it.
 *
 * Errors: no C++ exception ever leaves a function of this interface. A call that can fail returns
 * a corvane_status (or an answer that says so); a failure inside the module is logged at the error
 * level (see corvane_log_set_sink()) and returned as CORVANE_ERROR_INTERNAL, and the module keeps
 * running.
 *
 * Threads: every function must be called on one and the same thread, the host's choice (its main
 * thread); the module runs all of its work, and calls both sinks, on that thread, from inside the
 * calls of this interface (most of it inside corvane_loop_run_frame() and corvane_loop_wait()). Nothing here is safe to
 * call concurrently.
 *
 * Ownership: every const char* passed in is read during the call only and copied if kept; the
 * caller keeps ownership. Every const char* passed to a sink is owned by the module and valid only
 * for the duration of that sink call. The context pointers are the host's, handed back unchanged.
 * The one thing a host frees is a settings handle, with corvane_settings_free().
 */
#ifndef CORVANE_CORVANE_H
#define CORVANE_CORVANE_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define CORVANE_API __attribute__((visibility("default")))
#else
#define CORVANE_API
#endif

/* -- [SECTION] Version -------------------------------------------------------------------------
 * The macros are the version of this header, for checks at compile time; corvane_version() is the
 * version of the library actually loaded. They agree unless the host runs with another build. */

#define CORVANE_VERSION_MAJOR 0
#define CORVANE_VERSION_MINOR 2
#define CORVANE_VERSION_PATCH 0
#define CORVANE_VERSION_STRING "0.2.0"
/* One number that grows with each release: major * 10000 + minor * 100 + patch. */
#define CORVANE_VERSION_NUMBER (CORVANE_VERSION_MAJOR * 10000 + CORVANE_VERSION_MINOR * 100 + CORVANE_VERSION_PATCH)

/* The loaded library's version text, such as "0.2.0"; static, never NULL. Callable at any time. */
CORVANE_API const char* corvane_version(void);

/* -- [SECTION] Status --------------------------------------------------------------------------
 * 0 is success and every failure is negative, so `if (status != CORVANE_OK)` and `if (status < 0)`
 * both work. A failed call changes nothing unless its comment says otherwise. */

typedef enum corvane_status {
  CORVANE_OK = 0,
  CORVANE_ERROR_NOT_RUNNING = -1,     /* the call needs a started module (corvane_start()) */
  CORVANE_ERROR_ALREADY_RUNNING = -2, /* corvane_start() while the module runs */
  CORVANE_ERROR_BAD_ARGUMENT = -3,    /* NULL, out of range, or settings left incomplete */
  CORVANE_ERROR_INTERNAL = -4         /* the module failed inside; the log has the reason */
} corvane_status;

/* -- [SECTION] Settings ------------------------------------------------------------------------
 * What the module needs of the device to start. Create a handle, set at least the data folder,
 * the device id and the language, pass it to corvane_start(), free it. A setter copies its text. */

typedef struct corvane_settings corvane_settings;

/* A handle with nothing set yet (the frame period is 16 ms); NULL when memory runs out. Free it
 * with corvane_settings_free(). */
CORVANE_API corvane_settings* corvane_settings_new(void);

/* Frees a handle of corvane_settings_new(); NULL is ignored. */
CORVANE_API void corvane_settings_free(corvane_settings* settings);

/* The app's persistent data folder; created when missing. Required. */
CORVANE_API corvane_status corvane_settings_set_data_dir(corvane_settings* settings, const char* data_dir);

/* The device's stable unique identifier. Required. */
CORVANE_API corvane_status corvane_settings_set_device_id(corvane_settings* settings, const char* device_id);

/* The system language, a locale tag such as "en-US". Required. */
CORVANE_API corvane_status corvane_settings_set_language(corvane_settings* settings, const char* language);

/* The period of one main-loop turn in milliseconds, 1 or more (16 when never set). */
CORVANE_API corvane_status corvane_settings_set_frame_ms(corvane_settings* settings, int frame_ms);

/* -- [SECTION] Module -------------------------------------------------------------------------- */

/* Starts the module's runtime and loads its start scene, whose objects get their first turn before
 * this returns. The settings are read during the call only: the host still frees them, and may do
 * so at once. Returns CORVANE_OK, CORVANE_ERROR_ALREADY_RUNNING, or CORVANE_ERROR_BAD_ARGUMENT
 * when settings is NULL or a required setting is missing. */
CORVANE_API corvane_status corvane_start(const corvane_settings* settings);

/* Stops the runtime; work in flight is dropped, never waited for. The sinks stay installed.
 * Returns CORVANE_OK, or CORVANE_ERROR_NOT_RUNNING when there was nothing to stop. */
CORVANE_API corvane_status corvane_stop(void);

/* -- [SECTION] Messages ------------------------------------------------------------------------
 * The JSON texts between host and module (their kinds are the module's protocol). */

/* Receives one text of the module for the host: the one outgoing call, one way. */
typedef void (*corvane_message_sink)(const char* text, void* context);

/* Installs the host's receiver of the module's texts (NULL detaches it). Callable at any time. */
CORVANE_API corvane_status corvane_message_set_sink(corvane_message_sink sink, void* context);

/* The entry point: one JSON text from the host, handled from the start of the next turn. Returns
 * CORVANE_OK, CORVANE_ERROR_NOT_RUNNING (the text is dropped: send it after corvane_start()) or
 * CORVANE_ERROR_BAD_ARGUMENT for NULL. */
CORVANE_API corvane_status corvane_message_send(const char* text);

/* -- [SECTION] Log ----------------------------------------------------------------------------- */

/* The importance of one console line; more values may come, each after the ones here. */
typedef enum corvane_log_level {
  CORVANE_LOG_ERROR = 0,
  CORVANE_LOG_WARNING = 1,
  CORVANE_LOG_INFO = 2
} corvane_log_level;

/* Receives one console line of the module. */
typedef void (*corvane_log_sink)(corvane_log_level level, const char* text, void* context);

/* Installs a receiver of the module's console lines (NULL restores standard error, one
 * "error: TEXT" line each). Callable at any time; install it before corvane_start() to see the
 * start-up's lines. */
CORVANE_API corvane_status corvane_log_set_sink(corvane_log_sink sink, void* context);

/* -- [SECTION] Main loop -----------------------------------------------------------------------
 * The host drives the module: one call of corvane_loop_run_frame() is one turn, once per frame
 * period of the settings (the module keeps no timer or thread of its own). */

/* One main-loop turn: the host texts sent since the last one, then timers, network, the screens.
 * Returns CORVANE_OK or CORVANE_ERROR_NOT_RUNNING. */
CORVANE_API corvane_status corvane_loop_run_frame(void);

/* Between turns, instead of sleeping: waits at most max_ms milliseconds (0 or more) for network
 * activity and handles what arrived (finished requests resume their work at once), returning early
 * when there is news. The host calls it until its next frame is due; it never runs a frame itself.
 * Returns CORVANE_OK, CORVANE_ERROR_NOT_RUNNING or CORVANE_ERROR_BAD_ARGUMENT. */
CORVANE_API corvane_status corvane_loop_wait(int max_ms);

/* Moves the module's clock (monotonic and wall time alike) on by ms milliseconds at once, 0 or
 * more, so that the turns that follow see that much more time passed than really did. For tools
 * that play the host and want to try minutes of loop time in milliseconds; a real host never
 * calls it. Returns CORVANE_OK, CORVANE_ERROR_NOT_RUNNING or CORVANE_ERROR_BAD_ARGUMENT. */
CORVANE_API corvane_status corvane_loop_skip_time(long long ms);

/* -- [SECTION] Screens -------------------------------------------------------------------------
 * Drawing, and the host pipe's screen commands. Both run at once, between turns. */

/* Draws the current frame of the screens into the host's buffer: width x height pixels, rows
 * stride bytes apart (stride >= 4 * width), 4 bytes per pixel in memory order red, green, blue,
 * alpha (straight alpha; the frame is opaque, so alpha is 255). The buffer stays the host's: it is
 * written during the call only. The frame's size becomes the one pointer events and the screen
 * commands' rectangles count in (1080 x 1920 until the first call). Returns CORVANE_OK,
 * CORVANE_ERROR_NOT_RUNNING, or CORVANE_ERROR_BAD_ARGUMENT when the buffer is NULL or the sizes
 * are wrong. Call it as often as the host wants a picture (for instance once per turn). */
CORVANE_API corvane_status corvane_screen_render(unsigned char* buffer, int width, int height, int stride);

/* Answers one screen command of the host pipe (a JSON object text such as {"cmd":"read",
 * "path":"HomeView.userName"}) from the live screens: the answer is a JSON object text,
 * {"ok":true,...} or {"ok":false,"error":"..."} (also when the module is not running or failed).
 * For "until" it reports one check: {"ok":true,"met":bool,"value":...}; the caller repeats it
 * between turns. The returned text belongs to the module and stays valid until the next call of
 * this function or corvane_stop(); it is never NULL. */
CORVANE_API const char* corvane_screen_run_command(const char* command);

/* -- [SECTION] Pointer input ------------------------------------------------------------------- */

/* Phases of a pointer (finger) event. */
typedef enum corvane_pointer_phase {
  CORVANE_POINTER_PRESS = 0,
  CORVANE_POINTER_MOVE = 1,
  CORVANE_POINTER_RELEASE = 2
} corvane_pointer_phase;

/* One pointer event at pixel (x, y) of the last drawn frame (origin top-left); phase is a
 * corvane_pointer_phase. A press and a
 * release on the same button or toggle without a drag between them press it; a drag scrolls the
 * list under the press point, or swipes the carousel there on release. Pop-ups and the loading
 * screen keep the finger off what lies below them. Handled at once, between turns. *reached (when
 * not NULL) becomes 1 when the event reached a widget, a list or a carousel (a move: when it
 * scrolled a list), else 0. Returns CORVANE_OK, CORVANE_ERROR_NOT_RUNNING, CORVANE_ERROR_BAD_ARGUMENT
 * (an unknown phase), or CORVANE_ERROR_INTERNAL when the handler under the finger failed. */
CORVANE_API corvane_status corvane_pointer_send(int phase, float x, float y, int* reached);

/* -- [SECTION] Device readings -----------------------------------------------------------------
 * The module reads the motion sensors, the location service and the cameras from what the host
 * reports here; a sensor or location service never reported does not exist for the module. Each
 * returns CORVANE_OK, CORVANE_ERROR_NOT_RUNNING, or CORVANE_ERROR_BAD_ARGUMENT when an argument is
 * out of range or not finite (nothing changes then). Readings take effect at once and are read by
 * the next turn. */

/* The accelerometer's reading in units of g, device axes (x right, y up the screen, z out of it). */
CORVANE_API corvane_status corvane_device_set_acceleration(float x, float y, float z);

/* The gyroscope's rotation rate in radians per second; attitude is an array of four floats x, y,
 * z, w (a unit quaternion), or NULL to keep the last one (at first the identity). */
CORVANE_API corvane_status corvane_device_set_gyroscope(float rate_x, float rate_y, float rate_z,
                                                        const float* attitude);

/* The location permission as it now stands. */
typedef enum corvane_location_permission {
  CORVANE_LOCATION_GRANTED = 0,
  CORVANE_LOCATION_DENIED = 1,
  CORVANE_LOCATION_PENDING = 2
} corvane_location_permission;

/* The location service without a new reading: the permission (a corvane_location_permission) and
 * whether the user has location turned on (0 or 1). */
CORVANE_API corvane_status corvane_device_set_location(int permission, int enabled_by_user);

/* The same with a reading: latitude -90 to 90 and longitude -180 to 180 in degrees, altitude in
 * metres, the accuracies in metres. The reading is stamped with the module's current time. */
CORVANE_API corvane_status corvane_device_set_location_fix(int permission, int enabled_by_user, double latitude,
                                                           double longitude, double altitude, float horizontal_accuracy,
                                                           float vertical_accuracy);

/* The cameras' next frames: width * height pixels of four bytes (red, green, blue, alpha), rows
 * top first, copied during the call; 1 to 8192 pixels on each side. */
CORVANE_API corvane_status corvane_device_set_camera_frame(const unsigned char* rgba, int width, int height);

/* Answers one device command of the host pipe ("sensor", "location", "camera", and the test aid
 * "navigate"; docs/host-pipe.md), as corvane_screen_run_command() does: {"ok":true} or
 * {"ok":false,"error":"..."}. The returned text belongs to the module and stays valid until the
 * next call of this function or corvane_stop(); it is never NULL. */
CORVANE_API const char* corvane_device_run_command(const char* command);

/* -- [SECTION] Compatibility -------------------------------------------------------------------
 * The first hosts were written against these three calls (the pipe protocol's note names them);
 * they stay, with their first signatures, so that such a host links and runs against this library
 * unchanged. Each does what the call it names does; a failure is logged, as always, but a status
 * has no way back through these. New hosts use the calls above. */

typedef corvane_message_sink corvane_sink;
/* corvane_message_set_sink() */
CORVANE_API void corvane_set_host_sink(corvane_sink sink, void* context);
/* corvane_message_send() */
CORVANE_API void corvane_process_message_from_native(const char* text);
/* corvane_loop_run_frame() */
CORVANE_API void corvane_run_frame(void);

#ifdef __cplusplus
}
#endif

#endif /* CORVANE_CORVANE_H */
