#pragma once

// What the module exports of the storyboard's two trim dialogs: for each, the
// destructor and the default construction (the host's constructor with a
// null parent and trim mode 0). Nothing in the module calls them; the host
// and other modules may.
//
// How the Windows build's exports map to this toolchain (Itanium C++ ABI):
// - Windows exported each class's virtual destructor (run on an object that
//   stays in its storage) and the compiler's "default constructor closure",
//   a function on raw storage that runs the constructor with its default
//   arguments (the form arrays of objects and the run-time class machinery
//   call).
// - Under the Itanium ABI a destructor has three entry points: D0, the
//   deleting destructor (destroy, then free; reached through the virtual
//   table by `delete`), D1, the complete-object destructor, and D2, the
//   base-object destructor (D1 and D2 share one body without virtual bases).
//   The trim classes declare no destructor, so theirs is implicit: an inline
//   function with vague linkage, made as a hidden weak copy in every object
//   that uses it. There is no single definition to export.
// - The ABI has no default constructor closure: default arguments are
//   supplied at each call site.
// So the module exports one plain function per Windows export. The destruct
// functions run this module's own complete-object destructor (D1: the frame
// array, then the number edits from the last to the first, then the dialog
// base) and leave the storage to the caller, as the Windows destructor did;
// the construct functions place an object made with (null, 0) in storage of
// the class's size and alignment and return it. Both have C linkage, so the
// exported names are exactly the names below. Nothing in the module refers
// to them, so the shared library must take this object whole from the
// static folder library (whole-archive or an object library) to keep them.

#include "host/KXStoryBoardTrim.h"
#include "platform/Export.h"

extern "C" {

AFX_EXT_CLASS CKXStoryBoardTwoFrameTrim* KXStoryBoardTwoFrameTrimDefaultConstruct(void* pStorage);
AFX_EXT_CLASS void KXStoryBoardTwoFrameTrimDestruct(CKXStoryBoardTwoFrameTrim* pThis);

AFX_EXT_CLASS CKXStoryBoardFourFrameTrim* KXStoryBoardFourFrameTrimDefaultConstruct(void* pStorage);
AFX_EXT_CLASS void KXStoryBoardFourFrameTrimDestruct(CKXStoryBoardFourFrameTrim* pThis);

}  // extern "C"
