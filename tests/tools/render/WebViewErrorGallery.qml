import QtQuick
import Tolva

// The authenticated web view after a failed load: its error view with the retry button. An
// empty address cannot be loaded, so the view fails at once.
AuthenticatedWebView {
    title: "Premium courses"
    Component.onCompleted: model.startAcademyPage("")
}
