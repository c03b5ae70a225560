#include "features/privacy/privacy_provider.h"

namespace tolva {

const NotifierProvider<PrivacyNotifier> privacyProvider(QStringLiteral("privacyProvider"));

} // namespace tolva
