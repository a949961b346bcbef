// Loaded into the game with LD_PRELOAD by bench/app_metrics.sh: notes the wall-clock time of
// every SDL_RenderPresent and SDL_RenderClear (where a frame's drawing starts) and writes them,
// one "present|clear <seconds>" line each, to the file named by ZULAN_PRESENT_LOG when the
// process exits. The game itself is not changed: frames are counted where they reach the screen.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kMax = 1 << 20 };
static double times[kMax];
static char kinds[kMax];
static int count;

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void note(char kind) {
    if (count < kMax) {
        kinds[count] = kind;
        times[count++] = now();
    }
}

void SDL_RenderPresent(void* renderer) {
    static void (*real)(void*);
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
    note('p');
}

int SDL_RenderClear(void* renderer) {
    static int (*real)(void*);
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_RenderClear");
    note('c');
    return real(renderer);
}

__attribute__((destructor)) static void write_log(void) {
    const char* path = getenv("ZULAN_PRESENT_LOG");
    FILE* f = path ? fopen(path, "w") : NULL;
    if (!f) return;
    for (int i = 0; i < count; ++i)
        fprintf(f, "%s %.6f\n", kinds[i] == 'p' ? "present" : "clear", times[i]);
    fclose(f);
}
