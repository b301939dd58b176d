// The document view's fonts and colours and its marks on search hits, as section "HTMLViewer1"
// of the settings file holds them. Read at start-up; written by the Viewer Preferences dialog
// with "Save as Default".
#pragma once

#include <string>

#include "core/ini_keys.h"

namespace tevra {

struct TViewerSettings {
  std::string FontName;     // the proportional font
  std::string PreFontName;  // the font of preformatted text
  // Colours in their stored text form (a colour name or a number); a colour that is not set
  // leaves the view's colour as it is.
  std::string FontColor;
  long long FontSize = 12;  // points
  std::string LinkColor;
  std::string Background;
  // "Use my colours for every page": the colours above replace those pages set themselves.
  bool OwnColors = false;
};

// Fonts and size default to what the view shows before reading.
inline constexpr TIniKey<TViewerSettings> kViewerKeys[] = {
    IniText("HTMLViewer1", "FontName", &TViewerSettings::FontName, TIniKeepField{}),
    IniText("HTMLViewer1", "PreFontName", &TViewerSettings::PreFontName, TIniKeepField{}),
    IniText("HTMLViewer1", "FontColor", &TViewerSettings::FontColor, ""),
    IniInteger("HTMLViewer1", "FontSize", &TViewerSettings::FontSize, TIniKeepField{}),
    IniText("HTMLViewer1", "LinkColor", &TViewerSettings::LinkColor, ""),
    IniText("HTMLViewer1", "Background", &TViewerSettings::Background, ""),
    IniBool("HTMLViewer1", "OwnColors", &TViewerSettings::OwnColors, false).WrittenWhenUsed(),
};

// How the view marks the search hits in a document opened from the results page; written
// together with the viewer preferences.
struct THitSettings {
  bool HighlightHits = true;
  std::string HighlightColor;  // stored text form; unset keeps the view's colour
};

inline constexpr TIniKey<THitSettings> kHitKeys[] = {
    IniBool("HTMLViewer1", "HighlightHits", &THitSettings::HighlightHits, TIniKeepField{}),
    IniText("HTMLViewer1", "HighlightColor", &THitSettings::HighlightColor, ""),
};

}  // namespace tevra
