// A shared library that is no client library: the loader finds and loads it, and the client layer
// then names it as lacking the API's entry points. It lets the search be seen where no client
// library is installed.
#ifdef _WIN32
#define HALVORIS_EXPORT __declspec(dllexport)
#else
#define HALVORIS_EXPORT __attribute__((visibility("default")))
#endif

extern "C" HALVORIS_EXPORT int halvoris_empty_library() { return 0; }
