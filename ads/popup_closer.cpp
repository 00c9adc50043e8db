/*
 * Both actions are registered by name and act on the whole object carrying the component, not the
 * component alone.
 */
#include "ads/popup_closer.h"

#include "platform/core/engine.h"
#include "platform/core/reflection.h"

namespace gearloft {

REGISTER(PopupCloser).method("Close", &PopupCloser::Close).method("Hide", &PopupCloser::Hide);

void PopupCloser::Close() { eng::Destroy(gameObject()); }
void PopupCloser::Hide() { gameObject()->SetActive(false); }

}  // namespace gearloft
