/*
 * Formats the local time into three strings and puts the full one on the label. Update reads the
 * clock on every call but formats again only when the second has changed, in the locale
 * deviceCulture settled on.
 */
#include "view/date_label.h"

#include <iomanip>
#include <sstream>
#include <stdexcept>

#include "platform/core/reflection.h"

namespace gearloft {
using namespace eng;

const std::locale& DateHour::deviceCulture() {
    // Built on the first call and kept, so a later change to the environment's locale has no
    // effect.
    static const std::locale culture = [] {
        try {
            return std::locale("");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return culture;
}

DateHour::Stamps DateHour::Format(const std::tm& local, const std::locale& culture) {
    auto put = [&](const char* pattern) {
        std::ostringstream out;
        out.imbue(culture);
        out << std::put_time(&local, pattern);
        return out.str();
    };
    return {put("%c"), put("%x"), put("%X")};
}

void DateHour::Update() {
    const std::time_t now = std::time(nullptr);
    if (now != shown_) {
        shown_ = now;
        std::tm local{};
        localtime_r(&now, &local);
        Stamps s = Format(local, deviceCulture());
        Complete = std::move(s.complete);
        Date = std::move(s.date);
        Hour = std::move(s.hour);
    }
    // Outside the check, so a label assigned mid-second is filled at the next update.
    if (Stamp) Stamp->text = Complete;
}

REGISTER(DateHour).FIELD(Date).FIELD(Hour).FIELD(Complete).FIELD(Stamp);

}  // namespace gearloft
