/*
 * The module's C interface, for the host app that embeds it.
 *
 * Threads: every function must be called on one and the same thread, the host's choice (its main
 * thread); the module runs all of its work, and calls both sinks, on that thread, from inside
 * corvane_run_frame(), corvane_loop_wait() or corvane_stop(). Nothing here is safe to call
 * concurrently.
 *
 * Ownership: every const char* passed in is read during the call only and copied if kept; the
 * caller keeps ownership. Every const char* passed to a sink is owned by the module and valid only
 * for the duration of that sink call. The context pointers are the host's, handed back unchanged.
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

/* The one outgoing call: one text for the host, one way. */
typedef void (*corvane_sink)(const char* text, void* context);

/* One console line of the module. level: 0 error, 1 warning, 2 info. */
typedef void (*corvane_log_sink)(int level, const char* text, void* context);

typedef struct corvane_settings {
  const char* data_dir;  /* the app's persistent data folder; created when missing */
  const char* device_id; /* the device's stable unique identifier */
  const char* language;  /* the system language, a locale tag such as "en-US" */
  int frame_ms;          /* period of one main-loop turn, in milliseconds */
} corvane_settings;

/* Starts the module's runtime and loads its start scene. Returns 0, or -1 when already started or
 * when settings is NULL or incomplete. */
CORVANE_API int corvane_start(const corvane_settings* settings);

/* Stops the runtime; work in flight is dropped, never waited for. */
CORVANE_API void corvane_stop(void);

/* Installs the host's receiver of the module's texts (NULL detaches it). */
CORVANE_API void corvane_set_host_sink(corvane_sink sink, void* context);

/* Installs a receiver of the module's console lines (NULL restores standard error). */
CORVANE_API void corvane_set_log_sink(corvane_log_sink sink, void* context);

/* The entry point: one JSON text from the host, handled from the start of the next turn. */
CORVANE_API void corvane_process_message_from_native(const char* text);

/* One main-loop turn. */
CORVANE_API void corvane_run_frame(void);

/* Between turns, instead of sleeping: waits at most max_ms milliseconds for network activity and
 * handles what arrived (finished requests resume their work at once), returning early when there
 * is news. The host calls it until its next frame is due; it never runs a frame itself. Returns 0,
 * or -1 when the module is not running. */
CORVANE_API int corvane_loop_wait(int max_ms);

/* Moves the module's clock (monotonic and wall time alike) on by ms milliseconds at once, so that
 * the turns that follow see that much more time passed than really did. For tools that play the
 * host and want to try minutes of loop time in milliseconds; a real host never calls it. */
CORVANE_API void corvane_skip_time(long long ms);

/* Answers one screen command of the host pipe (a JSON object text such as {"cmd":"read",
 * "path":"HomeView.userName"}) from the live screens, at once, between turns: the answer is a JSON
 * object text, {"ok":true,...} or {"ok":false,"error":"..."}. For "until" it reports one check:
 * {"ok":true,"met":bool,"value":...}; the caller repeats it between turns. The returned text
 * belongs to the module and stays valid until the next call of this function or corvane_stop();
 * it is never NULL. */
CORVANE_API const char* corvane_screen_command(const char* command);

/* Draws the current frame of the screens into the host's buffer: width x height pixels, rows
 * stride bytes apart (stride >= 4 * width), 4 bytes per pixel in memory order red, green, blue,
 * alpha (straight alpha; the frame is opaque, so alpha is 255). The buffer stays the host's: it is
 * written during the call only. The frame's size becomes the one pointer events and the screen
 * commands' rectangles count in (1080 x 1920 until the first call). Returns 0, or -1 when the
 * module is not running, the buffer is NULL or the sizes are wrong. Call it between turns, on the
 * module's thread, as often as the host wants a picture (for instance once per turn). */
CORVANE_API int corvane_render(unsigned char* buffer, int width, int height, int stride);

/* Phases of a pointer (finger) event. */
#define CORVANE_POINTER_PRESS 0
#define CORVANE_POINTER_MOVE 1
#define CORVANE_POINTER_RELEASE 2

/* One pointer event at pixel (x, y) of the last drawn frame (origin top-left). A press and a
 * release on the same button or toggle without a drag between them press it; a drag scrolls the
 * list under the press point, or swipes the carousel there on release. Pop-ups and the loading
 * screen keep the finger off what lies below them. Handled at once, between turns. Returns 1 when
 * the event reached a widget, a list or a carousel (a move: when it scrolled a list), 0 when it
 * reached nothing, -1 when the module is not running or the phase is unknown. */
CORVANE_API int corvane_pointer(int phase, float x, float y);

/* ---- Device readings ------------------------------------------------------------------------
 * The module reads the motion sensors, the location service and the cameras from what the host
 * reports here; a sensor or location service never reported does not exist for the module. Each
 * returns 0, or -1 when the module is not running or an argument is out of range (nothing changes
 * then). Readings take effect at once and are read by the next turn. */

/* The accelerometer's reading in units of g, device axes (x right, y up the screen, z out of it). */
CORVANE_API int corvane_set_acceleration(float x, float y, float z);

/* The gyroscope's rotation rate in radians per second; attitude is four floats x, y, z, w (a unit
 * quaternion), or NULL to keep the last one (at first the identity). */
CORVANE_API int corvane_set_gyroscope(float rate_x, float rate_y, float rate_z, const float* attitude);

/* The location permission as it now stands. */
#define CORVANE_LOCATION_GRANTED 0
#define CORVANE_LOCATION_DENIED 1
#define CORVANE_LOCATION_PENDING 2

typedef struct corvane_location_fix {
  double latitude;  /* degrees, -90 to 90 */
  double longitude; /* degrees, -180 to 180 */
  double altitude;  /* metres */
  float horizontal_accuracy;
  float vertical_accuracy;
} corvane_location_fix;

/* The location service: the permission (one of the values above), whether the user has location
 * turned on (0 or 1), and a reading, or NULL when there is none new. The fix is stamped with the
 * module's current time. */
CORVANE_API int corvane_set_location(int permission, int enabled_by_user, const corvane_location_fix* fix);

/* The cameras' next frames: width * height pixels of four bytes (red, green, blue, alpha), rows
 * top first, copied during the call; 1 to 8192 pixels on each side. */
CORVANE_API int corvane_set_camera_frame(const unsigned char* rgba, int width, int height);

/* Answers one device command of the host pipe ("sensor", "location", "camera", and the test aid
 * "navigate"; docs/host-pipe.md), as corvane_screen_command does: {"ok":true} or
 * {"ok":false,"error":"..."}. The returned text belongs to the module and stays valid until the
 * next call of this function or corvane_stop(); it is never NULL. */
CORVANE_API const char* corvane_device_command(const char* command);

#ifdef __cplusplus
}
#endif

#endif /* CORVANE_CORVANE_H */
