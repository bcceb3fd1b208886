// libFuzzer entry: any bytes as a Home Assistant states list, single state,
// configuration and service-call answer. The states reader gives the same
// pool for the body in one piece and in two; every kept text stays within
// its limit; a refused answer leaves its output as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/entity_ids.h"
#include "home_assistant/ha_answers.h"
#include "home_assistant/ha_states_reader.h"

namespace {

using namespace vormelind;

void check(bool condition) {
  if (!condition) std::abort();
}

bool read_in_pieces(const std::string& body, size_t split, HaStatesReader& reader) {
  reader.reset(50, 0);
  return reader.feed(body.data(), split) && reader.feed(body.data() + split, body.size() - split) &&
         reader.finish();
}

void states_list(const std::string& body) {
  HaStatesReader whole;
  HaStatesReader split;
  const bool ok = read_in_pieces(body, body.size(), whole);
  check(ok == read_in_pieces(body, body.size() / 2, split));
  if (!ok) return;
  const StringPool& pool = whole.pool();
  check(pool.size() == split.pool().size() && pool.size() <= 50 && pool.size() <= whole.count());
  for (size_t i = 0; i < pool.size(); ++i) {
    check(std::strcmp(pool.id_at(i), split.pool().id_at(i)) == 0);
    check(is_valid_entity_id(pool.id_at(i)));
    check(std::strlen(pool.name_at(i)) <= HaStatesReader::kNameBytes);
    check(std::strlen(pool.unit_at(i)) <= HaStatesReader::kUnitBytes);
    check(i == 0 || std::strcmp(pool.id_at(i - 1), pool.id_at(i)) <= 0);
  }
}

void one_shot_answers(const std::string& body) {
  HaEntity entity;
  entity.entity_id = "light.before";
  std::string error;
  if (parse_state_answer(body, entity, &error)) {
    check(is_valid_entity_id(entity.entity_id) && entity.state.size() <= 64 && entity.valid);
  } else {
    check(entity.entity_id == "light.before" && !error.empty());
  }
  HaServerInfo info{"before", "before"};
  if (!parse_ha_config(body, info, &error)) check(info.version == "before");
  std::vector<HaEntity> changed;
  if (!parse_changed_states(body, changed, &error)) check(changed.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  states_list(body);
  one_shot_answers(body);
  return 0;
}
