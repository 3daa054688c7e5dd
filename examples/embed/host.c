/*
 * A host app in miniature: embeds the module through its C interface the way a phone app does.
 * It starts the module, sends it the host's texts, drives its main loop at the frame period, prints
 * every text the module sends back and every console line, and stops it.
 *
 *   corvane-embed DATA_DIR HOST_TEXTS_FILE [EXPECTED_TYPE]
 *
 * HOST_TEXTS_FILE holds one host text (a JSON object) per line, sent in order after the start.
 * The loop runs until the module has sent a text whose "type" is EXPECTED_TYPE (default
 * "ON_GAME_LOADED", the home screen's notice that it is up), at most MAX_SECONDS. Exit status 0
 * when it came, 1 when it did not, 2 when the module could not be used.
 */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <corvane/corvane.h>

enum { FRAME_MS = 16, MAX_SECONDS = 30, MAX_LINE = 1 << 16 };

struct host_state {
  const char* expected_type;
  int texts;
  int expected_seen;
  int log_lines;
};

/* Whether a message's "type" is the one given. A real host parses the JSON; this one only looks
 * for the key, which the module may write with spaces and line breaks around the colon. */
static int has_type(const char* text, const char* type) {
  const char* at = strstr(text, "\"type\"");
  const size_t length = strlen(type);
  if (!at) return 0;
  at += strlen("\"type\"");
  while (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t' || *at == ':') ++at;
  return *at == '"' && strncmp(at + 1, type, length) == 0 && at[1 + length] == '"';
}

static void on_text(const char* text, void* context) {
  struct host_state* state = context;
  ++state->texts;
  printf("module text: %s\n", text);
  if (has_type(text, state->expected_type)) state->expected_seen = 1;
}

static void on_log(corvane_log_level level, const char* text, void* context) {
  static const char* const names[] = {"error", "warning", "info"};
  struct host_state* state = context;
  ++state->log_lines;
  printf("module log %s: %s\n", (unsigned)level <= CORVANE_LOG_INFO ? names[level] : "other", text);
}

static int start_module(const char* data_dir) {
  corvane_settings* settings = corvane_settings_new();
  corvane_status status = settings ? CORVANE_OK : CORVANE_ERROR_INTERNAL;
  if (status == CORVANE_OK) status = corvane_settings_set_data_dir(settings, data_dir);
  if (status == CORVANE_OK) status = corvane_settings_set_device_id(settings, "embed-example-device");
  if (status == CORVANE_OK) status = corvane_settings_set_language(settings, "en-US");
  if (status == CORVANE_OK) status = corvane_settings_set_frame_ms(settings, FRAME_MS);
  if (status == CORVANE_OK) status = corvane_start(settings);
  /* The module copied what it needs: the handle is ours to free, started or not. */
  corvane_settings_free(settings);
  if (status != CORVANE_OK) fprintf(stderr, "corvane-embed: the module did not start (status %d)\n", (int)status);
  return status == CORVANE_OK;
}

static int send_host_texts(const char* path) {
  char* line = malloc(MAX_LINE);
  FILE* file = fopen(path, "r");
  int ok = line && file;
  if (!ok) fprintf(stderr, "corvane-embed: cannot read %s\n", path);
  while (ok && fgets(line, MAX_LINE, file)) {
    line[strcspn(line, "\r\n")] = '\0';
    if (line[0] == '\0') continue;
    if (corvane_message_send(line) != CORVANE_OK) {
      fprintf(stderr, "corvane-embed: the module refused a host text\n");
      ok = 0;
    }
  }
  if (file) fclose(file);
  free(line);
  return ok;
}

int main(int argc, char** argv) {
  struct host_state state = {"ON_GAME_LOADED", 0, 0, 0};
  const struct timespec frame = {0, FRAME_MS * 1000000L};
  int turn;
  if (argc < 3 || argc > 4) {
    fprintf(stderr, "usage: corvane-embed DATA_DIR HOST_TEXTS_FILE [EXPECTED_TYPE]\n");
    return 2;
  }
  if (argc == 4) state.expected_type = argv[3];
  printf("corvane %s (built against %s)\n", corvane_version(), CORVANE_VERSION_STRING);
#if CORVANE_VERSION_NUMBER < 200
  /* The interface of this example came with 0.2.0; an older header would not have it. */
#error "corvane 0.2.0 or newer is needed"
#endif

  /* The sinks first, so that the start-up's own lines arrive too. */
  corvane_log_set_sink(on_log, &state);
  corvane_message_set_sink(on_text, &state);
  if (!start_module(argv[1])) return 2;
  if (!send_host_texts(argv[2])) {
    corvane_stop();
    return 2;
  }

  for (turn = 0; turn < MAX_SECONDS * 1000 / FRAME_MS && !state.expected_seen; ++turn) {
    if (corvane_loop_run_frame() != CORVANE_OK) break;
    nanosleep(&frame, NULL);
  }

  corvane_stop();
  corvane_message_set_sink(NULL, NULL);
  corvane_log_set_sink(NULL, NULL);
  printf("corvane-embed: %d turns, %d texts, %d log lines, %s %s\n", turn, state.texts, state.log_lines,
         state.expected_type, state.expected_seen ? "received" : "never came");
  return state.expected_seen ? 0 : 1;
}
