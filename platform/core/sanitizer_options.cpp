// Defaults for the sanitized builds (tests, fuzz check): the leak checker's __tls_get_addr
// interceptor in GCC 12's runtime takes a malloc'd TLS block of the GL drivers for a glibc
// 2.19 header by coincidence of its address and crashes in the tracer at exit ("Tracer
// caught signal 11"), failing a run that leaked nothing. The environment can still override it.
#if defined(__SANITIZE_ADDRESS__)
#define GEARLOFT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GEARLOFT_ASAN 1
#endif
#endif

#ifdef GEARLOFT_ASAN
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
