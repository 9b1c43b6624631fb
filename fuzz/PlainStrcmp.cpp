// A plain strcmp for the targets over Xerces-C. Xerces casts DOM nodes with
// dynamic_cast, and the C++ run time compares type names with strcmp, so
// every DOM operation makes dozens of strcmp calls. Through the sanitizer's
// interceptor each one feeds libFuzzer's comparison hook, which took a
// quarter of the run time and guides nothing: the project's own code
// compares UTF-16 text and never calls strcmp. This definition takes the
// place of the interceptor for the whole program.

extern "C" __attribute__((no_sanitize("address", "undefined", "coverage"))) int strcmp(const char* a, const char* b)
{
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    while (*p && *p == *q)
        ++p, ++q;
    return *p - *q;
}
