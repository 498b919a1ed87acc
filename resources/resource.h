// Resource identifiers of lumenface.scr.
#pragma once

#define IDS_DESCRIPTION 1      // the saver's display name in the Screen Saver list
#define IDC_INVISIBLE 1        // the fully transparent cursor
#define IDI_LUMENFACE 100      // the application icon
#define IDD_SETTINGS 101       // the settings dialog

// Controls of the settings dialog.
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
#define IDC_FACE_ANALOG 1003      // radio "&Analog"
#define IDC_FACE_7SEG 1004        // radio "&Seven segment digital"
#define IDC_FACE_TEXT 1005        // radio "&Text digital"
#define IDC_GLOW 1007             // trackbar 0..100
#define IDC_DISPLAY_DATE 1008     // check box "Display &date"
#define IDC_AFTERGLOW 1009        // trackbar 0..100
#define IDC_COLOR 1010            // owner-drawn colour swatch; the colour is its user data
#define IDC_PUBLISHER_LINK 1013   // the publisher's link label
#define IDC_DISPLAY_SECONDS 1014  // check box "Display s&econds"
