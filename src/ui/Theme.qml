pragma Singleton
import QtQuick

// Colours, sizes and fonts of the whole window. Velmora is drawn in the platform's dark
// appearance: "primary" is the label colour, "secondary" the secondary label colour.
QtObject {
    readonly property color background: "#000000"
    readonly property color primary: "#FFFFFF"
    readonly property color secondary: Qt.rgba(235 / 255, 235 / 255, 245 / 255, 0.6)
    readonly property color tertiary: Qt.rgba(235 / 255, 235 / 255, 245 / 255, 0.3)
    readonly property color blue: "#0A84FF"
    readonly property color green: "#30D158"
    readonly property color red: "#FF453A"
    readonly property color orange: "#FF9F0A"
    readonly property color yellow: "#FFD60A"
    readonly property color purple: "#BF5AF2"
    readonly property color indigo: "#5E5CE6"
    readonly property color gray: "#8E8E93"
    readonly property color mint: "#63E6E2"
    readonly property color cyan: "#64D2FF"
    readonly property color divider: Qt.rgba(1, 1, 1, 0.15)
    readonly property color controlBackground: "#1E1E1E"
    readonly property color windowBackground: "#1E1E1E"
    readonly property color sheetBackground: "#282828"

    function withOpacity(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    // Platform text styles in points; one point is drawn as one pixel, as on the platform at 1x.
    readonly property string fontFamily: "DejaVu Sans"
    readonly property int largeTitleSize: 26
    readonly property int titleSize: 22
    readonly property int title2Size: 17
    readonly property int title3Size: 15
    readonly property int headlineSize: 13
    readonly property int bodySize: 13
    readonly property int calloutSize: 12
    readonly property int subheadlineSize: 11
    readonly property int footnoteSize: 10
    readonly property int captionSize: 10
    readonly property int caption2Size: 10

    readonly property int minimumWindowWidth: 960
    readonly property int minimumWindowHeight: 700
}
