#include "core/json.h"
#include "webapi/web_api.h"

// The firmware partitions of a device that updates itself. The desktop
// edition has none and answers every route with not supported, before the
// password and the body are looked at.
namespace vormelind {

namespace {

constexpr uint32_t kProbationStableS = 60;

// A started second counts as a whole one; a time already past is 0.
uint32_t whole_seconds(int32_t ms) {
  if (ms <= 0) return 0;
  return (static_cast<uint32_t>(ms) + 999) / 1000;
}

Json partition_object(const PartitionInfo& partition) {
  Json object = Json::object();
  object["partition"] = partition.label;
  object["present"] = partition.present;
  object["has_image"] = partition.has_image;
  object["state"] = firmware_state_name(partition.state);
  object["firmware_id"] = partition.firmware_id;
  object["build"] = partition.build;
  object["idf"] = partition.framework_version;
  return object;
}

}  // namespace

ApiResponse WebApi::get_ota_status(const ApiRequest& /*request*/) {
  FirmwareInfo info;
  if (!device_->update_supported() || !device_->firmware_info(info)) {
    return error_response(501, "not_supported");
  }
  Json answer = Json::object();
  answer["build"] = device_->build_id();
  answer["running"] = partition_object(info.running);
  answer["other"] = partition_object(info.other);
  answer["boot_state"] = firmware_state_name(info.boot_state);
  answer["pending"] = info.pending;
  if (info.pending) {
    Json probation = Json::object();
    probation["waiting_for"] = info.waiting_for;
    probation["confirm_in_s"] = whole_seconds(info.confirm_in_ms);
    probation["give_up_in_s"] = whole_seconds(info.give_up_in_ms);
    probation["stable_s"] = kProbationStableS;
    answer["probation"] = std::move(probation);
  }
  answer["rollback_possible"] = info.rollback_possible;
  answer["can_boot_other"] = info.can_boot_other;
  ApiResponse response;
  send_json(response, 200, answer);
  return response;
}

// Only tells a client whether a new firmware would be taken now.
ApiResponse WebApi::post_ota(const ApiRequest& request) {
  if (!device_->update_supported()) return error_response(501, "not_supported");
  if (std::optional<ApiResponse> refusal = password_refusal(request)) return *refusal;
  ApiResponse response;
  if (FirmwareInfo info; device_->firmware_info(info) && info.pending) {
    Json busy = Json::object();
    busy["error"] = "pending_verify";
    busy["confirm_in_s"] = whole_seconds(info.confirm_in_ms);
    busy["waiting_for"] = info.waiting_for;
    send_json(response, 409, busy);
    return response;
  }
  send_json(response, 200, Json{{"ready", true}});
  return response;
}

ApiResponse WebApi::ota_rollback(const ApiRequest& request) {
  if (!device_->update_supported()) return error_response(501, "not_supported");
  if (std::optional<ApiResponse> refusal = password_refusal(request)) return *refusal;
  if (!confirmed(request)) return error_response(400, "confirm_required");
  FirmwareInfo info;
  if (!device_->firmware_info(info)) return error_response(501, "not_supported");
  if (!info.can_boot_other) return error_response(409, "no_previous");

  std::string error;
  if (!device_->firmware_rollback(&error)) {
    if (error.empty()) error = "rollback_failed";
    return error_response(error == "invalid_image" ? 409 : 500, error.c_str());
  }
  // The device restarts into the other partition by itself.
  Json answer = Json::object();
  answer["ok"] = true;
  answer["restarting"] = true;
  answer["partition"] = info.other.label;
  ApiResponse response;
  send_json(response, 200, answer);
  return response;
}

}  // namespace vormelind
