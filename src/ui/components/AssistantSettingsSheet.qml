pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// The assistant's settings: the model server's address with "Detect", the API key (kept in the
// desktop keyring), the model picked from what the server offers, and "Test", which shows what the
// address leads to. "Save" writes them and closes; Escape or "Cancel" closes without writing. Every
// control is reachable with Tab and shows a focus ring; no button is disabled while the server is
// asked, so the focus stays where the user left it (pressing again asks again).
Popup {
    id: root

    // Emitted after the settings were written.
    signal settingsSaved()
    readonly property FocusReturn focusReturn: FocusReturn { popup: root }

    readonly property AssistantSettingsViewModel settings: AssistantSettingsViewModel {
        onSaved: {
            root.settingsSaved()
            root.close()
        }
    }
    readonly property string automaticModel: "Chosen automatically"
    readonly property var modelChoices: {
        const choices = [automaticModel]
        for (let i = 0; i < settings.models.length; ++i)
            choices.push(settings.models[i])
        return choices
    }

    objectName: "assistantSettingsSheet"
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent ? parent.width - 40 : 520, 520)
    padding: 20
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: Theme.windowBackground; radius: 12; border.color: Theme.divider }

    onAboutToShow: settings.load()
    onOpened: addressField.forceActiveFocus()

    component FocusButton: Button {
        id: button
        property bool primary: false
        Accessible.name: text
        implicitHeight: 30
        leftPadding: 14
        rightPadding: 14
        contentItem: Text {
            text: button.text
            font.pointSize: Theme.bodySize
            color: button.enabled ? Theme.primary : Theme.tertiary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 6
            color: button.primary ? Theme.withOpacity(Theme.blue, button.down ? 0.7 : 0.9)
                                  : Theme.withOpacity(Theme.primary, button.down ? 0.16 : 0.08)
            border.width: button.visualFocus ? 2 : 1
            border.color: button.visualFocus ? Theme.cyan : Theme.divider
        }
    }

    component Field: TextField {
        id: field
        Layout.fillWidth: true
        color: Theme.primary
        placeholderTextColor: Theme.secondary
        font.pointSize: Theme.bodySize
        selectByMouse: true
        background: Rectangle {
            radius: 6
            color: Theme.withOpacity(Theme.primary, 0.06)
            border.width: field.activeFocus ? 2 : 1
            border.color: field.activeFocus ? Theme.cyan : Theme.divider
        }
    }

    component Caption: Text {
        Layout.fillWidth: true
        font.pointSize: Theme.captionSize
        color: Theme.secondary
        wrapMode: Text.WordWrap
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: "Assistant settings"
                font.pointSize: Theme.title3Size
                font.bold: true
                color: Theme.primary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
        Caption {
            text: "The assistant talks to a language model served on this computer (Ollama, llama-server, "
                  + "LM Studio, vLLM, LocalAI or Jan). Leave the address empty to look for one on the usual ports."
        }

        Text { text: "Server address"; font.pointSize: Theme.calloutSize; color: Theme.primary }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Field {
                id: addressField
                objectName: "assistantServerAddress"
                placeholderText: "Found automatically, e.g. http://127.0.0.1:11434"
                text: root.settings.serverAddress
                onTextEdited: root.settings.serverAddress = text
                Accessible.name: "Server address"
                Accessible.description: "The model server's address; empty to look for one on the usual ports"
            }
            FocusButton {
                objectName: "assistantDetectButton"
                text: "Detect"
                Accessible.description: "Look for a model server on this computer"
                onClicked: root.settings.detect()
            }
        }

        Text { text: "API key"; font.pointSize: Theme.calloutSize; color: Theme.primary }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Field {
                objectName: "assistantApiKey"
                echoMode: TextInput.Password
                placeholderText: root.settings.hasStoredKey ? "Stored in the keyring; type to replace it"
                                                            : "Only if the server asks for one"
                text: root.settings.apiKey
                onTextEdited: root.settings.apiKey = text
                Accessible.name: "API key"
                Accessible.description: "Kept in the desktop keyring, never in a file"
            }
            FocusButton {
                objectName: "assistantForgetKeyButton"
                visible: root.settings.hasStoredKey
                text: "Forget key"
                onClicked: root.settings.forgetKey()
            }
        }
        Caption {
            visible: text.length > 0
            text: root.settings.keyNote
        }

        Text { text: "Model"; font.pointSize: Theme.calloutSize; color: Theme.primary }
        ComboBox {
            id: modelPicker
            objectName: "assistantModelPicker"
            Layout.fillWidth: true
            model: root.modelChoices
            currentIndex: Math.max(0, root.modelChoices.indexOf(root.settings.model))
            onActivated: index => root.settings.model = index === 0 ? "" : root.modelChoices[index]
            Accessible.name: "Model"
            Accessible.description: "The model the assistant uses; filled from the server by Detect or Test"
            contentItem: Text {
                leftPadding: 10
                text: modelPicker.displayText
                font.pointSize: Theme.bodySize
                color: Theme.primary
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            background: Rectangle {
                implicitHeight: 30
                radius: 6
                color: Theme.withOpacity(Theme.primary, 0.06)
                border.width: modelPicker.visualFocus ? 2 : 1
                border.color: modelPicker.visualFocus ? Theme.cyan : Theme.divider
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            FocusButton {
                objectName: "assistantTestButton"
                text: "Test"
                Accessible.description: "Ask the server at this address what it offers"
                onClicked: root.settings.test()
            }
            BusyIndicator {
                running: root.settings.busy
                visible: running
                implicitWidth: 22
                implicitHeight: 22
                Accessible.name: "Working"
            }
            Item { Layout.fillWidth: true }
        }
        Text {
            objectName: "assistantTestResult"
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.settings.result
            wrapMode: Text.WordWrap
            font.pointSize: Theme.calloutSize
            color: root.settings.resultOk ? Theme.primary : Theme.orange
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Caption {
            visible: text.length > 0
            text: root.settings.overriddenBy
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 6
            spacing: 8
            Item { Layout.fillWidth: true }
            FocusButton {
                objectName: "assistantSettingsCancel"
                text: "Cancel"
                onClicked: root.close()
            }
            FocusButton {
                objectName: "assistantSettingsSave"
                text: "Save"
                primary: true
                onClicked: root.settings.save()
            }
        }
    }
}
