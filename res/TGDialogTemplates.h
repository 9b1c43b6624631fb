#pragma once

// The module's dialog templates: the basic information page, the log page
// and the date and time dialog.

#include "platform/AfxExtension.h"
#include "platform/DialogTemplate.h"

#define IDD_TG_BASICINFO 6000
#define IDD_TG_LOGKEEPER 6002
#define IDD_TG_SETDATETIME 6020

extern const SDLGTEMPLATE g_dlgTGBasicInfo;
extern const SDLGTEMPLATE g_dlgTGLogKeeper;
extern const SDLGTEMPLATE g_dlgTGSetDateTime;

// The three templates, for a module's resource record.
extern const SDLGTEMPLATE* const g_arrTGDialogTemplates[];
extern const int g_nTGDialogTemplates;

// Resources holding only the three templates (no run-time classes), for
// programs and tests that register them in-process.
const AFX_MODULE_RESOURCES& TGGetDialogResources();
