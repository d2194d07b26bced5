// Built into evoball-record only with the address sanitizer. Mesa's OSMesa
// keeps a framebuffer of the first context it makes current even after the
// context is released and destroyed; that is Mesa's, not the recorder's, and
// the leak checker is told so here rather than in every test's environment,
// quietly, so that the program's output stays what it is without the checker.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
