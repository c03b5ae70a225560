#pragma once

// Video links in lesson pages: which links are videos, their ids and the poster images.
// A link is recognised by parsing the address and comparing its host with the services' hosts
// and their sub-domains (a host name inside a query or a user name, or a look-alike host such as
// "youtube.com.evil.org", does not count); a link without a scheme is an https address.
// Posters of third parties load over https only.

#include "core/state/provider_container.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tolva {

// An address of one of the two video services (http or https, or without a scheme).
bool isVideoLink(const QString &link);
// The address to open for a video link ("https://" put before a link without a scheme); none
// for a link that is no video.
std::optional<QString> videoLinkAddress(const QString &link);
// The 11-character YouTube id of a short, embed, v, shorts or watch link; none otherwise
// (also for a host written in capitals).
std::optional<QString> youtubeId(const QString &link);
// The poster of a YouTube link on the service's image host.
std::optional<QString> youtubeThumbnailUrl(const QString &link);
// The digits after the Vimeo host and "/".
std::optional<QString> vimeoId(const QString &link);
// The oEmbed address that describes a Vimeo link.
QUrl vimeoOembedUrl(const QString &link);
// A poster address that may be loaded: https kept, http moved to https, anything else none.
std::optional<QString> httpsPosterAddress(const QString &address);

// GET of an address: the body on status 200, an exception otherwise.
using VideoHttpGet = std::function<QCoro::Task<QString>(QUrl)>;
extern const Provider<VideoHttpGet> videoHttpGetProvider;

// The poster of a Vimeo link from its oEmbed description; none on any failure. Kept for the
// life of the container, so each address is looked up at most once.
extern const FutureFamily<std::optional<QString>, QString> &vimeoThumbnailProvider;

} // namespace tolva
