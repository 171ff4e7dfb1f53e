#include "net/yurtel_http_manager.h"

#include <charconv>

#include "app/game_log_manager.h"
#include "engine/log.h"
#include "foundation/flog.h"
#include "schema/envelope.h"

namespace net {

namespace {

std::string Trim(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(first, last - first + 1);
}

void EraseAll(std::string& text, const std::string& what) {
  if (what.empty()) return;
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos))
    text.erase(pos, what.size());
}

}  // namespace

// --- records ---

HttpBytes YurtelHttpRequest::Encode() const {
  std::string out;
  const std::optional<std::string_view> raw =
      Data ? std::optional<std::string_view>(*Data) : std::nullopt;
  if (engine::Status wrapped = schema::WrapPacket(MsgId, raw, schema::PassThrough::kNone, &out);
      !wrapped) {
    engine::Debug::LogException("http message " + std::to_string(MsgId) +
                                " could not be wrapped: " + wrapped.message());
    return std::nullopt;
  }
  return out;
}

void YurtelHttpResponse::Decode(HttpBytes body) {
  if (body) {
    schema::ReceivedPacket packet;
    if (engine::Status unwrapped = schema::UnwrapPacket(*body, &packet); !unwrapped) {
      // No readable message id (also an empty body or an envelope without payload).
      ErrorCode = HttpError::ERR_HTTP;
      engine::Debug::LogException("http answer without a message id: " + unwrapped.message());
    } else {
      Data = std::move(packet.raw);
      MsgId = packet.msg_id;
      if (MsgId == MessageId::MSG_Error) {
        ErrorResponse error;
        if (engine::Status decoded = schema::Decode(Data.value_or(std::string()), &error);
            decoded) {
          ResponseError = std::move(error);
        } else {
          // An error reply that cannot be read counts as an unreadable answer.
          engine::Debug::LogException("http error answer unreadable: " + decoded.message());
          ErrorCode = HttpError::ERR_HTTP;
          MsgId = 0;
        }
      }
    }
  }
  if (MsgId != 0) return;
  switch (ErrorCode) {
    case HttpError::ERR_NETWORK:
    case HttpError::ERR_SYSTEM:
      ResponseError.emplace();
      ResponseError->set_code(MessageCode::CODE_TIMEOUT);
      ResponseError->set_message("connection timeout");
      MsgId = MessageId::MSG_Error;
      break;
    case HttpError::ERR_HTTP:
      ResponseError.emplace();
      ResponseError->set_code(MessageCode::CODE_TIMEOUT);
      ResponseError->set_message("http status error:" + std::to_string(HttpCode));
      MsgId = MessageId::MSG_Error;
      break;
    default:
      break;
  }
}

// --- router ---

YurtelHttpRouter::YurtelHttpRouter()
    : HttpRouter(std::make_shared<YurtelHttpRequestFactory>(),
                 std::make_shared<YurtelHttpResponseFactory>()) {}

std::string YurtelHttpRouter::ServerUrl() const { return HttpRouter::ServerUrl(); }

void YurtelHttpRouter::SetServerUrl(const std::string& url) {
  const std::string scheme = url.substr(0, url.find(':'));
  std::string rest = url;
  EraseAll(rest, scheme + "://");
  const std::string host = rest.substr(0, rest.find('/'));
  std::string path = rest;
  EraseAll(path, host);
  const auto first = path.find_first_not_of('/');
  path = first == std::string::npos ? std::string() : path.substr(first);
  m_RequestUri = Trim(path);
  HttpRouter::SetServerUrl(scheme + "://" + host);
}

std::shared_ptr<HttpRequest> YurtelHttpRouter::PostIDMsg(std::int32_t msgID, HttpBytes buf,
                                                         bool gzip, int timeout,
                                                         const UserData* udata) {
  auto request = BuildRequest(
      m_RequestUri, "POST", nullptr, std::move(buf), "application/x-protobuf",
      [this](HttpRequest& req, HttpResponse& rsp) { HandleMessage(req, rsp); }, gzip, timeout,
      udata);
  static_cast<YurtelHttpRequest&>(*request).MsgId = msgID;
  SendRequest(request);
  return request;
}

void YurtelHttpRouter::WarnNullCallback() { engine::Debug::LogWarning("callback is null"); }

void YurtelHttpRouter::LogCallbackError(std::int32_t msgId, const std::string& text) {
  app::GameLogManager::LogException(0, "msgId = {0}, callback error = {1}",
                                    {std::to_string(msgId), text});
}

void YurtelHttpRouter::RegisterMessageHandler(std::int32_t msgID, RawCallback callback) {
  if (!callback) {
    WarnNullCallback();
    return;
  }
  Register_Lua(msgID, [callback = std::move(callback)](HttpRequest&, HttpResponse& response) {
    auto& rsp = static_cast<YurtelHttpResponse&>(response);
    if (!rsp.Data) return;
    try {
      callback(rsp.MsgId, *rsp.Data);
    } catch (const std::exception& e) {
      LogCallbackError(rsp.MsgId, e.what());
    }
  });
}

void YurtelHttpRouter::Register(std::map<std::int32_t, HttpHandler>& table, std::int32_t msgId,
                                HttpHandler handler) {
  if (table.contains(msgId)) {
    engine::Debug::LogWarning("duplicate msg handler:" + std::to_string(msgId));
    return;
  }
  table.emplace(msgId, std::move(handler));
}

void YurtelHttpRouter::Register_Host(std::int32_t msgId, HttpHandler handler) {
  Register(handlerDic, msgId, std::move(handler));
}

void YurtelHttpRouter::Register_Lua(std::int32_t msgId, HttpHandler handler) {
  Register(handlerDic_lua, msgId, std::move(handler));
}

void YurtelHttpRouter::HandleMessage(HttpRequest& request, HttpResponse& response) {
  const auto* rsp = dynamic_cast<YurtelHttpResponse*>(&response);
  const std::int32_t id = rsp ? rsp->MsgId : 0;
  bool handled = false;
  if (const auto it = handlerDic.find(id); it != handlerDic.end()) {
    it->second(request, response);
    handled = true;
  }
  if (const auto it = handlerDic_lua.find(id); it != handlerDic_lua.end()) {
    it->second(request, response);
    handled = true;
  }
  if (!handled) engine::Debug::LogWarning("not registered msg id:" + std::to_string(id));
}

// --- filters ---

void YurtelSessionFilter::OnRequest(const std::shared_ptr<HttpRequest>& request) {
  if (Token && !Token->empty()) request->SetHeader(TOKEN_NAME, *Token);
  NextRequest(request);
}

void YurtelSessionFilter::OnResponse(HttpRequest& request, HttpResponse& response) {
  if (response.OK()) {
    const auto it = response.Headers.find(TOKEN_NAME);
    if (it != response.Headers.end() && !it->second.empty()) Token = it->second;
  }
  NextResponse(request, response);
}

std::string YurtelInspectFilter::RequestDump(const HttpRequest& request) {
  const auto* req = dynamic_cast<const YurtelHttpRequest*>(&request);
  if (req == nullptr) return InspectFilter::RequestDump(request);
  return "http req:" + req->UrlWithQueries() + ", msgid:" + std::to_string(req->MsgId) + "\n" +
         "headers:" + HeaderDump(req->Headers()) + "\n" + "method:" + req->Method +
         ",timeout:" + std::to_string(req->Timeout) + ",gzip:" + (req->Gzip ? "True" : "False") +
         "\n" + "body type:" + req->BodyType +
         ",data len:" + std::to_string(req->Data ? req->Data->size() : 0) + "\n";
}

std::string YurtelInspectFilter::ResponseDump(const HttpRequest& request,
                                              const HttpResponse& response, long long elapsedMs) {
  const auto* req = dynamic_cast<const YurtelHttpRequest*>(&request);
  const auto* rsp = dynamic_cast<const YurtelHttpResponse*>(&response);
  if (req == nullptr || rsp == nullptr)
    return InspectFilter::ResponseDump(request, response, elapsedMs);
  return "http res:" + req->Uri + ", msgid:" + std::to_string(rsp->MsgId) +
         ", req msgid:" + std::to_string(req->MsgId) +
         ",response code:" + std::to_string(rsp->ResponseCode()) +
         ",err code:" + std::string(HttpErrorName(rsp->ErrorCode)) +
         ",http code:" + std::to_string(rsp->HttpCode) +
         ",data len:" + std::to_string(rsp->Data ? rsp->Data->size() : 0) +
         ",time:" + std::to_string(elapsedMs) + "ms\n" + "headers:" + HeaderDump(rsp->Headers) +
         "\n";
}

void YurtelInspectFilter::DumpReq(const HttpRequest& request) {
  app::GameLogManager::Log(0, RequestDump(request));
}

void YurtelInspectFilter::DumpRes(const HttpRequest& request, const HttpResponse& response) {
  app::GameLogManager::Log(0, ResponseDump(request, response, ElapsedMs(request)));
}

// --- manager ---

void YurtelHttpManager::InitRouters() {
  auto router = std::make_shared<YurtelHttpRouter>();
  router->AddFilter(std::make_shared<YurtelInspectFilter>());
  router->AddFilter(std::make_shared<YurtelSessionFilter>());
  SetMainRouter(std::move(router));
}

}  // namespace net
