// The suppressions of the flat interface's tests under ThreadSanitizer (tsan.supp): races
// that belong to libraries beneath the interface. The runtime names its own suppressions,
// so ours come as a file through its options hook.
#if defined(VS_THREAD_SANITIZER)
extern "C" const char* __tsan_default_options() { return "suppressions=" VS_SDK_TSAN_SUPPRESSIONS; }
#endif
