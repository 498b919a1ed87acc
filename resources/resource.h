// Resource identifiers of lumenface.scr.
#pragma once

#define IDS_DESCRIPTION 1      // the saver's display name in the Screen Saver list
#define IDC_INVISIBLE 1        // the fully transparent cursor
#define IDI_LUMENFACE 100      // the application icon
#define IDD_SETTINGS 101       // the settings dialog
