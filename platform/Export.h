#pragma once

// Symbol visibility. Every library builds with hidden visibility; what a
// library offers to others is marked with one of these.
#define TG_EXPORT __attribute__((visibility("default")))

#define PLATFORM_API TG_EXPORT   // libtgplatform.so
#define HOST_API TG_EXPORT       // libtghost.so
#define AFX_EXT_CLASS TG_EXPORT  // classes a loaded module exports
