// Envelope and wire-rule costs beside libprotobuf's plain serialize and parse of the same message.
#include <benchmark/benchmark.h>

#include <string>

#include "schema/envelope.h"
#include "schema/proto/login_messages.pb.h"
#include "schema/wire_format.h"

namespace {

namespace cfg = Velotra::Common::Config;

// A player-data record with its 20 fields set (five of them nested records).
cfg::PBUserDataInfo MakeUserData() {
  cfg::PBUserDataInfo m;
  m.set_name("Player Number One");
  m.set_icon("icon_042");
  m.set_coin(123456789012);
  m.set_level(37);
  m.set_exp(4200);
  m.set_state(2);
  m.set_maskid(5);
  m.set_viplevel(4);
  m.set_vipexp(9000);
  m.mutable_vipcfg();
  m.mutable_headframedata()->set_id(77);
  m.mutable_headframedata()->set_icon("frame_gold");
  m.set_country("DE");
  m.set_videoboxid(3);
  m.set_insurancecloseswitch(true);
  m.mutable_headdata()->set_headtype(cfg::FBHead);
  m.mutable_headdata()->set_fbhead("https://pics.example/avatars/123456.png");
  m.set_avforbidstate(true);
  m.set_roletype(1);
  m.mutable_userlevel()->set_level(12);
  m.mutable_lobbyswitch()->set_quickstart("quick");
  m.set_totalrecharge(19.99f);
  return m;
}

void BM_PlainSerializeParse(benchmark::State& state) {
  const cfg::PBUserDataInfo source = MakeUserData();
  std::string bytes;
  cfg::PBUserDataInfo back;
  for (auto _ : state) {
    source.SerializeToString(&bytes);
    back.ParseFromString(bytes);
    benchmark::DoNotOptimize(back);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_PlainSerializeParse);

void BM_WireEncodeDecode(benchmark::State& state) {
  cfg::PBUserDataInfo source = MakeUserData();
  std::string bytes;
  cfg::PBUserDataInfo back;
  for (auto _ : state) {
    benchmark::DoNotOptimize(schema::Encode(source, &bytes).ok());
    benchmark::DoNotOptimize(schema::Decode(bytes, &back).ok());
    benchmark::DoNotOptimize(back);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_WireEncodeDecode);

// A 200-byte message body.
std::string Body200() {
  cfg::PBUserDataInfo m = MakeUserData();
  std::string bytes;
  m.SerializeToString(&bytes);
  m.set_name(m.name() + std::string(200 - bytes.size(), 'x'));
  m.SerializeToString(&bytes);
  return bytes;
}

void BM_PlainSerializeParse200(benchmark::State& state) {
  const std::string body = Body200();
  cfg::PBUserDataInfo source;
  source.ParseFromString(body);
  std::string bytes;
  cfg::PBUserDataInfo back;
  for (auto _ : state) {
    source.SerializeToString(&bytes);
    back.ParseFromString(bytes);
    benchmark::DoNotOptimize(back);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_PlainSerializeParse200);

void BM_EnvelopeWrapUnwrap200(benchmark::State& state) {
  const std::string body = Body200();
  std::string frame;
  schema::ReceivedPacket packet;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        schema::WrapPacket(21003001, body, schema::PassThrough::kIdText, &frame).ok());
    benchmark::DoNotOptimize(schema::UnwrapPacket(frame, &packet).ok());
    benchmark::DoNotOptimize(packet);
  }
  state.counters["body"] = static_cast<double>(body.size());
  state.counters["frame"] = static_cast<double>(frame.size());
}
BENCHMARK(BM_EnvelopeWrapUnwrap200);

}  // namespace
