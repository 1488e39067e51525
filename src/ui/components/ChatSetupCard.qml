pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora

// What a chat shows instead of its greeting while no model server is ready: what the assistant
// needs, why it is not there (`problem`, in plain words), how to start a server on Debian, "Retry"
// and a way to the assistant settings.
Rectangle {
    id: root

    property string problem: ""
    property bool checking: false
    property color accentColor: Theme.purple

    signal retry()
    signal openSettings()

    objectName: "chatSetupCard"
    radius: 12
    color: Theme.withOpacity(accentColor, 0.08)
    border.color: Theme.withOpacity(accentColor, 0.3)
    implicitHeight: column.implicitHeight + 32
    Accessible.role: Accessible.Grouping
    Accessible.name: "The assistant needs a model server"

    component CardButton: Button {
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
            color: button.primary ? Theme.withOpacity(root.accentColor, button.down ? 0.5 : 0.7)
                                  : Theme.withOpacity(Theme.primary, button.down ? 0.16 : 0.08)
            border.width: button.visualFocus ? 2 : 1
            border.color: button.visualFocus ? Theme.cyan : Theme.divider
        }
    }

    component Line: Text {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pointSize: Theme.bodySize
        color: Theme.primary
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        RowLayout {
            spacing: 8
            SymbolIcon { symbol: "sparkles"; size: Theme.title3Size; color: root.accentColor }
            Text {
                text: "The assistant needs a model server"
                font.pointSize: Theme.title3Size
                font.bold: true
                color: Theme.primary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
        Line {
            text: "Chats are answered by a language model that runs on this computer, through a local model "
                  + "server. Nothing leaves the machine."
        }
        Line {
            objectName: "chatSetupProblem"
            visible: root.problem.length > 0
            text: root.problem
            color: Theme.orange
            Accessible.name: text
        }
        Line { text: "<b>To start one on Debian:</b>"; textFormat: Text.StyledText }
        Line {
            textFormat: Text.StyledText
            text: "• <b>Ollama</b>: install it as ollama.com/download/linux describes, then run "
                  + "<tt>ollama pull llama3.2</tt>. It keeps running in the background.<br>"
                  + "• <b>llama.cpp</b>: run <tt>llama-server -m model.gguf --jinja</tt> with a chat model in GGUF form.<br>"
                  + "• LM Studio, Jan, vLLM and LocalAI are found too, on their usual ports."
        }
        RowLayout {
            Layout.topMargin: 4
            spacing: 8
            CardButton {
                objectName: "chatSetupRetry"
                text: root.checking ? "Checking…" : "Retry"
                primary: true
                Accessible.name: "Retry"
                Accessible.description: "Look for the model server again"
                onClicked: root.retry()
            }
            CardButton {
                objectName: "chatSetupSettings"
                text: "Assistant settings…"
                Accessible.description: "Enter the server's address, its API key or the model"
                onClicked: root.openSettings()
            }
        }
    }
}
