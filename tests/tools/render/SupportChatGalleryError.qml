import QtQuick

SupportChatGallery {
    page: "failed"
}
