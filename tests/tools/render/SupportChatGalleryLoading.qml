import QtQuick

SupportChatGallery {
    page: "loading"
}
