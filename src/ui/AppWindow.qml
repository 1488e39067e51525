import QtQuick
import QtQuick.Controls
import Velmora

// The window frame every Velmora window uses: the theme's background, its minimum size, and the
// theme's colours for the stock controls (buttons, fields, check boxes, menus), so they follow the
// light or dark palette like the rest.
ApplicationWindow {
    minimumWidth: Theme.minimumWindowWidth
    minimumHeight: Theme.minimumWindowHeight
    color: Theme.background
    font.family: Theme.fontFamily
    palette.window: Theme.sheetBackground
    palette.windowText: Theme.primary
    palette.base: Theme.fieldBackground
    palette.alternateBase: Theme.controlBackground
    palette.text: Theme.primary
    palette.button: Theme.dark ? "#3A3A3C" : "#E5E5EA"
    palette.buttonText: Theme.primary
    palette.brightText: "white"
    palette.highlight: Theme.focus
    palette.highlightedText: "white"
    palette.placeholderText: Theme.placeholder
    palette.toolTipBase: Theme.sheetBackground
    palette.toolTipText: Theme.primary
    palette.light: Theme.dark ? "#48484A" : "#FFFFFF"
    palette.midlight: Theme.dark ? "#3A3A3C" : "#F2F2F7"
    palette.mid: Theme.dark ? "#636366" : "#C7C7CC"
    palette.dark: Theme.dark ? "#8E8E93" : "#8E8E93"
    palette.shadow: "black"
    palette.link: Theme.blue
}
