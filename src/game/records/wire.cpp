// Addresses, number formats and reply splitting of the records exchanges.
#include "records/wire.h"

#include "engine/http.h"

namespace orbit::records {

// Builds the request addresses of the records server and cuts its replies into pieces. The rating
// and place functions append their query to what exchange_address returns; split_reply works on
// its own.
std::string exchange_address(std::string_view base, std::string_view script) {
  std::string address(base);
  address += kPathPrefix;
  address += script;
  return address;
}

std::string level_rating_address(std::string_view base, int32_t level_index) {
  return exchange_address(base, kLevelRatingScript) + "?level_index=" + format_whole(level_index);
}

std::string daily_rating_address(std::string_view base, std::string_view date) {
  return exchange_address(base, kDailyRatingScript) + "?" +
         url_encode_form({{kDailyDateField, std::string(date)}});
}

std::string daily_place_address(std::string_view base, std::string_view date,
                                const std::string& username) {
  // A user name may hold characters with a meaning in a query, such as "&", so the fields go
  // through the form encoder.
  return exchange_address(base, kDailyPlaceScript) + "?" +
         url_encode_form({{kDailyDateField, std::string(date)}, {kUsernameField, username}});
}

std::vector<std::string> split_reply(std::string_view text) {
  std::vector<std::string> pieces;
  size_t from = 0;
  for (size_t slash = text.find('/'); slash != std::string_view::npos;
       slash = text.find('/', from)) {
    pieces.emplace_back(text.substr(from, slash - from));
    from = slash + 1;
  }
  // The rest after the last slash goes in even when empty, so the result has at least one piece.
  pieces.emplace_back(text.substr(from));
  return pieces;
}

}  // namespace orbit::records
