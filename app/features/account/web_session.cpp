/*
 * Supplies the default web-session purge, an empty function used until an override replaces it.
 */
#include "features/account/web_session.h"

namespace tolva {

const Provider<WebSessionPurge> webSessionPurgeProvider(QStringLiteral("webSessionPurgeProvider"),
                                                        [](Ref &) { return WebSessionPurge([] {}); });

} // namespace tolva
