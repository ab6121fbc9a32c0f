// The program speaks Simplified Chinese whatever the machine's locale: Qt's
// default locale (calendars, date boxes), the system locale that Qt's file
// dialog writes its dates in, and Qt's own texts (standard buttons, dialogs).
#pragma once

namespace ui {

// Before the application object is made: Qt reads the system locale from the
// environment once, as it starts, so the environment names Chinese until
// UseChineseLocale() puts it back.
void ChooseChineseSystemLocale();

// Once the application object exists: puts back the environment that the C
// library and the programs we start see, makes Simplified Chinese (China)
// Qt's default locale and loads Qt's Chinese texts. False when those texts
// are not installed; Qt's own words then stay English.
bool UseChineseLocale();

// Loads Qt's own Simplified Chinese texts from beside the program or from
// Qt's translations folder; false when none is found.
bool LoadQtTranslations();

}  // namespace ui
