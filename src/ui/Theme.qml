pragma Singleton
import QtQuick
import Velmora

// Colours, sizes and fonts of the whole window. The palette follows the desktop's light or dark
// preference (DesktopAppearance); both keep text at WCAG AA contrast on every surface. Text is
// sized in points relative to the desktop's own font, so the desktop's text scaling applies.
QtObject {
    id: theme
    readonly property bool dark: DesktopAppearance.dark

    readonly property color background: dark ? "#000000" : "#FFFFFF"
    readonly property color primary: dark ? "#FFFFFF" : "#000000"
    readonly property color secondary: dark ? Qt.rgba(235 / 255, 235 / 255, 245 / 255, 0.65) : Qt.rgba(60 / 255, 60 / 255, 67 / 255, 0.85)
    readonly property color tertiary: dark ? Qt.rgba(235 / 255, 235 / 255, 245 / 255, 0.55) : Qt.rgba(60 / 255, 60 / 255, 67 / 255, 0.78)
    readonly property color blue: dark ? "#0A84FF" : "#0062CC"
    readonly property color green: dark ? "#30D158" : "#1E7A34"
    readonly property color red: dark ? "#FF453A" : "#C4001A"
    readonly property color orange: dark ? "#FF9F0A" : "#A84300"
    readonly property color yellow: dark ? "#FFD60A" : "#8A5A00"
    readonly property color purple: dark ? "#BF5AF2" : "#8944AB"
    readonly property color indigo: dark ? "#7D7AFF" : "#3634A3"
    readonly property color gray: dark ? "#98989D" : "#636366"
    readonly property color mint: dark ? "#63E6E2" : "#0C7C77"
    readonly property color cyan: dark ? "#64D2FF" : "#006E9F"
    // The keyboard focus ring.
    readonly property color focus: dark ? "#4CA8FF" : "#0050A8"
    readonly property color divider: dark ? Qt.rgba(1, 1, 1, 0.15) : Qt.rgba(0, 0, 0, 0.15)
    readonly property color controlBackground: dark ? "#1E1E1E" : "#F2F2F7"
    readonly property color windowBackground: dark ? "#1E1E1E" : "#F2F2F7"
    // Every modal sheet, alert and menu is drawn on this one surface.
    readonly property color sheetBackground: dark ? "#1C1C1E" : "#FFFFFF"
    readonly property color sheetBorder: dark ? Qt.rgba(1, 1, 1, 0.15) : Qt.rgba(0, 0, 0, 0.18)
    // Text fields: the field and its placeholder.
    readonly property color fieldBackground: dark ? "#2C2C2E" : "#E5E5EA"
    readonly property color placeholder: dark ? Qt.rgba(235 / 255, 235 / 255, 245 / 255, 0.62) : Qt.rgba(60 / 255, 60 / 255, 67 / 255, 0.85)
    // Behind a modal sheet.
    readonly property color scrim: Qt.rgba(0, 0, 0, dark ? 0.5 : 0.3)

    function withOpacity(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    // The desktop's font; sizes are points, `pt(n)` scales a size designed in 1x pixels (13 for
    // body text) to the desktop's font size (10 points being the design's body size).
    readonly property string fontFamily: DesktopAppearance.fontFamily
    readonly property real textScale: DesktopAppearance.fontPointSize / 10
    function pt(n) { return n * 0.75 * theme.textScale }
    readonly property real largeTitleSize: pt(26)
    readonly property real titleSize: pt(22)
    readonly property real title2Size: pt(17)
    readonly property real title3Size: pt(15)
    readonly property real headlineSize: pt(13)
    readonly property real bodySize: pt(13)
    readonly property real calloutSize: pt(12)
    readonly property real subheadlineSize: pt(11)
    readonly property real footnoteSize: pt(10)
    readonly property real captionSize: pt(10)
    readonly property real caption2Size: pt(10)

    // Logical pixels: the window fits 800 x 600 and its content stops widening at 1200.
    readonly property int minimumWindowWidth: 800
    readonly property int minimumWindowHeight: 600
    readonly property int maximumContentWidth: 1200
}
