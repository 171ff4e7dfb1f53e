// Game messages over HTTP: each request is one message posted as an envelope (RawPacket/RawAny,
// schema/envelope.h) with the content type "application/x-protobuf" to the router's request
// path; each answer is an envelope whose message id picks the handler. YurtelHttpManager is a
// threaded HttpManager whose main router is a YurtelHttpRouter with an inspect filter and a
// session filter (in that order). The session filter keeps the token the server hands out in
// the "X-Yurtel-Session-Token" header and sends it back with every later request.
//
// Threads: Encode and Decode run on the manager's workers; the handler tables, the token and the
// dumps are touched on the main thread only (registration, sending, dispatch). The manager owns
// its router, the router its filters.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "net/http_manager.h"
#include "net/http_request.h"
#include "net/http_router.h"
#include "net/message_id.h"
#include "schema/proto/envelope.pb.h"

namespace net {

using ErrorResponse = Velotra::Common::Config::ErrorResponse;

class YurtelHttpRequest : public HttpRequest {
 public:
  std::int32_t MsgId = 0;
  // The envelope of MsgId and Data (RawAny.uri the id as signed decimal text, RawAny.raw the
  // data); the body is an envelope even when Data is empty.
  HttpBytes Encode() const override;
};

class YurtelHttpResponse : public HttpResponse {
 public:
  std::int32_t MsgId = 0;
  std::optional<ErrorResponse> ResponseError;

  int ResponseCode() const {
    return ResponseError ? ResponseError->code() : MessageCode::CODE_Success;
  }
  std::string ResponseMessage() const { return ResponseError ? ResponseError->message() : ""; }
  bool ResponseOK() const { return OK() && ResponseCode() == MessageCode::CODE_Success; }

  // Reads the answer envelope; failures of the transport or of the envelope become an error
  // message under MSG_Error.
  void Decode(HttpBytes body) override;
};

class YurtelHttpRequestFactory : public HttpRequestFactory {
 public:
  std::shared_ptr<HttpRequest> Create() override { return std::make_shared<YurtelHttpRequest>(); }
};
class YurtelHttpResponseFactory : public HttpResponseFactory {
 public:
  std::shared_ptr<HttpResponse> Create() override { return std::make_shared<YurtelHttpResponse>(); }
};

class YurtelHttpRouter : public HttpRouter {
 public:
  template <class T>
  using MessageHandler_HostCallback = std::function<void(std::int32_t Msg_id, const T& Data)>;
  using RawCallback = std::function<void(std::int32_t msgId, const std::string& bytes)>;

  YurtelHttpRouter();

  // Reading: scheme "://" host. Setting splits the address into scheme, host (with any port) and
  // the request path (requestUri).
  std::string ServerUrl() const override;
  void SetServerUrl(const std::string& url) override;
  const std::string& requestUri() const { return m_RequestUri; }

  // Posts already encoded message bytes as message msgID.
  std::shared_ptr<HttpRequest> PostIDMsg(std::int32_t msgID, HttpBytes buf, bool gzip, int timeout,
                                         const UserData* udata);
  template <class T>
  requires std::derived_from<T, google::protobuf::Message> std::shared_ptr<HttpRequest> PostIDMsg(
      std::int32_t msgID, const T& msg, bool gzip, int timeout, const UserData* udata) {
    return PostIDMsg(msgID, ProtoBufUtil::Serialize<T>(&msg), gzip, timeout, udata);
  }

  // A raw-bytes handler (script side).
  void RegisterMessageHandler(std::int32_t msgID, RawCallback callback);
  // A typed handler (host side): the message decoded as T.
  template <class T>
  void RegisterMessageHandler(std::int32_t msgID, MessageHandler_HostCallback<T> callback) {
    if (!callback) {
      WarnNullCallback();
      return;
    }
    Register_Host(msgID, [callback = std::move(callback)](HttpRequest&, HttpResponse& response) {
      auto& rsp = static_cast<YurtelHttpResponse&>(response);
      engine::Result<T> message = rsp.template PbMsg<T>();
      if (!message) {
        LogCallbackError(rsp.MsgId, message.message());
        return;
      }
      try {
        callback(rsp.MsgId, *message);
      } catch (const std::exception& e) {
        LogCallbackError(rsp.MsgId, e.what());
      }
    });
  }
  void Register_Host(std::int32_t msgId, HttpHandler handler);
  void Register_Lua(std::int32_t msgId, HttpHandler handler);

  // The handler of every request this router posts (main thread).
  virtual void HandleMessage(HttpRequest& request, HttpResponse& response);

 private:
  static void WarnNullCallback();
  static void LogCallbackError(std::int32_t msgId, const std::string& text);
  static void Register(std::map<std::int32_t, HttpHandler>& table, std::int32_t msgId,
                       HttpHandler handler);

  std::string m_RequestUri;
  std::map<std::int32_t, HttpHandler> handlerDic;
  std::map<std::int32_t, HttpHandler> handlerDic_lua;
};

class YurtelSessionFilter : public HttpFilter {
 public:
  static constexpr const char* TOKEN_NAME = "X-Yurtel-Session-Token";

  std::string Name() const override { return "YurtelSessionFilter"; }
  void OnRequest(const std::shared_ptr<HttpRequest>& request) override;
  void OnResponse(HttpRequest& request, HttpResponse& response) override;

  std::optional<std::string> Token;
};

class YurtelInspectFilter : public InspectFilter {
 public:
  std::string Name() const override { return "YurtelInspectFilter"; }
  // To the game-side log (module 0).
  void DumpReq(const HttpRequest& request) override;
  void DumpRes(const HttpRequest& request, const HttpResponse& response) override;

  // The texts of the two dumps: the message-specific form for messages, the inspect filter's
  // for other records. The token header is listed by its name only.
  static std::string RequestDump(const HttpRequest& request);
  static std::string ResponseDump(const HttpRequest& request, const HttpResponse& response,
                                  long long elapsedMs);
};

class YurtelHttpManager : public HttpManager {
 public:
  YurtelHttpManager() = default;
  YurtelHttpManager(int poolSize, int bufSize) : HttpManager(poolSize, bufSize) {}

  std::shared_ptr<YurtelHttpRouter> Router() const { return MainRouterAs<YurtelHttpRouter>(); }
  // A YurtelHttpRouter with an inspect filter, then a session filter, as the main router.
  void InitRouters() override;
};

}  // namespace net
