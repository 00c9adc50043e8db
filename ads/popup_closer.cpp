#include "ads/popup_closer.h"

#include "platform/core/engine.h"
#include "platform/core/reflection.h"

namespace gearloft {

REGISTER(PopupCloser).method("Close", &PopupCloser::Close);

void PopupCloser::Close() { eng::Destroy(gameObject()); }

}  // namespace gearloft
