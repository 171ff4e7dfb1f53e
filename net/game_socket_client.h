// GameSocketClient: the TCP client of the game-server connection. It owns one socket transport,
// one worker thread per connection attempt, a queue of frames to send and a queue of received
// frames, each with a pool of reusable streams. The worker resolves the host, connects, then
// polls, reads and writes the socket; the main thread queues outgoing frames and drains received
// ones once per frame. Local notices (connected, connect failed, disconnected) are turned into
// received frames so they travel the same road as server messages.
//
// Frames, both directions, back to back on the byte stream: a 4-byte little-endian body length N
// (not counting these 4 bytes), then N bytes holding one serialised envelope. A received length
// below 1 or above kMaxFrameLength is a broken stream: the worker drops the connection with a log
// line and the disconnected notice.
//
// Threads: the main thread calls everything here (HOST_ASSERT_MAIN_THREAD in ConnectServer,
// SendSockMsg, ProcessNewMessages and DisconnectServer); the worker uses the transport, the
// receive buffer and the send progress, and meets the main thread only in the two queues (each
// under its own lock), the attempt id and the counters. OnNewMessage always runs on the main
// thread. Streams handed out by GetIdleSendMsg / GetIdleRecvMsg belong to the caller until they
// are passed back (SendSockMsg); the client owns its transport.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/seam.h"
#include "engine/thread_annotations.h"
#include "net/bit_mem_stream.h"
#include "net/dns.h"
#include "net/frame_reader.h"
#include "net/message_id.h"
#include "net/socket_base.h"

namespace net {

class GameSocketClient {
 public:
  // Bytes of an envelope body for a message id; used only to build local notices.
  using MessageToBytes = std::function<std::vector<std::uint8_t>(int messageId)>;

  // Filled by the start-up (the update proxy's envelope) before any connection is made (main
  // thread).
  static inline engine::Seam<MessageToBytes> funcMessageToBytes{
      "GameSocketClient.funcMessageToBytes"};

  static constexpr int SEND_QUEUE_SIZE = 20;
  static constexpr int RECV_QUEUE_SIZE = 200;
  static constexpr int MAX_RECV_MSG_SIZE = 10240;
  static constexpr int SOCK_TIMEOUT = 90000;
  static constexpr int DEFAULT_RECEIVE_SIZE = 65536;
  static constexpr int DEFAULT_SEND_SIZE = 32768;
  static constexpr int WAIT_JOIN_WORKER_THREAD = 1000;

  // The longest frame body accepted from the server (a received payload is handed on as one
  // length-marked blob, which holds at most BitMemStream::kMaxBlobLength bytes).
  static constexpr int kMaxFrameLength = 1 << 23;
  // While this many received frames, or this many body bytes, wait to be drained, the worker
  // leaves the socket unread (the server's sending slows down; nothing is lost).
  static constexpr int kMaxQueuedRecvFrames = 2048;
  static constexpr std::int64_t kMaxQueuedRecvBytes = 16 * 1024 * 1024;
  // Small frames waiting back to back are sent together, up to this many bytes at a time.
  static constexpr std::size_t kSendGatherBytes = 16 * 1024;
  // Time limits of a connection attempt's name look-up and connect, in milliseconds.
  static constexpr int kResolveTimeOutMs = 1000;
  static constexpr int kConnectTimeOutMs = 3000;

  // A client over `socket` whose successful connects push a notice with `netConnectedMsgID`
  // (none: only a warning is logged).
  GameSocketClient(std::optional<int> netConnectedMsgID, std::unique_ptr<ISocketBase> socket);
  // Only the receive buffer state; no transport, queues or pools.
  GameSocketClient();
  // DestroyThread().
  virtual ~GameSocketClient();
  GameSocketClient(const GameSocketClient&) = delete;
  GameSocketClient& operator=(const GameSocketClient&) = delete;

  // Starts a connection attempt; false only when an older worker is still alive after the
  // disconnect.
  bool ConnectServer(const std::string& hostname, int port);
  // Stores host and port only.
  void SetServerAddress(const std::string& host, int port);
  // Queues a finished frame stream for the worker; with no live worker the stream is dropped and
  // the connect-failed notice is pushed instead.
  void SendSockMsg(std::unique_ptr<BitMemStream> bms);
  // An empty writing stream for the next frame / an empty reading stream.
  std::unique_ptr<BitMemStream> GetIdleSendMsg();
  std::unique_ptr<BitMemStream> GetIdleRecvMsg();
  // Hands every queued received frame to OnNewMessage; returns how many were handled.
  int ProcessNewMessages();
  // Queues a local notice as a received frame (any thread).
  void PushNotice(int messageId);

  // One received frame (its body from position 4). Here: nothing, 0.
  virtual int OnNewMessage(BitMemStream& msgin);
  // DisconnectServer(WAIT_JOIN_WORKER_THREAD).
  virtual void DisconnectServer();
  // Stops the worker (waiting up to threadJoinTime ms for it when positive) and closes the
  // transport; nothing without a worker.
  virtual void DisconnectServer(int threadJoinTime);
  // Marks the client destroyed, stops the worker, closes the transport and drops it.
  void DestroyThread();

  // Zeroes the traffic totals and raw counters, ends any send in progress and sets the receive
  // state to reading a 4-byte size from position 0.
  void ResetData();
  // Moves every queued received stream, then every queued send stream, back to its pool.
  void ResetCacheQueue();

  bool IsConnected();
  bool RecreateSocket(AddressFamily addressFamily);
  // True while a worker thread exists and has not ended.
  bool isAlive() const;

  int GetTotalSendLength() const { return m_TotalSendLength.load(); }
  int GetTotalRecvLength() const { return m_TotalRecvLength.load(); }
  int BiSendBuffer() const { return m_BiSendBuffer.load(); }
  void SetBiSendBuffer(int value) { m_BiSendBuffer.store(value); }
  int BiRecvBuffer() const { return m_BiRecvBuffer.load(); }
  void SetBiRecvBuffer(int value) { m_BiRecvBuffer.store(value); }

  // The first non-empty address, or none.
  static std::optional<IPAddress> GetValidAddress(const std::vector<IPAddress>& addresses);

  // The id of the notice pushed when a connection is made (set before ConnectServer).
  std::optional<int> NetConnectedMsgID;
  // Set when the client is destroyed; the worker ends at once when it sees it.
  std::atomic<bool> isDestroy{false};
  // Set by the login manager on pause and resume; nothing reads it.
  std::atomic<bool> isApplicationPause{false};
  // The wait of each transport poll (the transport takes it in microseconds; 0: no wait).
  std::atomic<int> pollSeconds{0};

  // Tests only (before ConnectServer): another name look-up and shorter time limits.
  void SetConnectSeamsForTesting(Dns::Resolver resolver, int resolveTimeOutMs,
                                 int connectTimeOutMs);
  // Tests only: the transport.
  ISocketBase* SocketForTesting() { return m_SocketBase.get(); }

 protected:
  // The engine library's twin (net/socket_client.h) shares everything here except that its
  // worker drives the transport's clock and asks the transport whether it can read, and that it
  // logs a few lines at other levels and through its own notice hook.
  enum class Flavour { kGame, kEngine };
  GameSocketClient(Flavour flavour, const engine::Seam<MessageToBytes>* noticeHook,
                   std::optional<int> netConnectedMsgID, std::unique_ptr<ISocketBase> socket);
  GameSocketClient(Flavour flavour, const engine::Seam<MessageToBytes>* noticeHook);
  // Ends the worker (a new attempt id, then the bounded join) and closes the transport.
  void StopForRemoval();

  std::unique_ptr<ISocketBase> m_SocketBase;

 private:
  enum class TurnEnd { Continue, Quiet, Failure };

  // The worker of one attempt, over the host and port stored when it started.
  void WorkerMain(int attemptId, const std::string& host, int port);
  // Resolve and connect; true when the loop may start.
  bool WorkerConnect(int attemptId, const std::string& host, int port);
  void WorkerLoop(int attemptId);
  TurnEnd WorkerTurn(int attemptId);
  // Receive and send steps; false on a failure.
  bool ReceiveStep();
  bool SendStep();
  // Whether a send or receive error lets the loop go on; logs the others with `prefix`.
  bool IgnorableSocketError(const char* prefix);
  bool Superseded(int attemptId) const;
  // The worker's wait between turns: until the socket is readable (when `wantRead`), writable
  // (while a frame is being sent), in error, or the wake-up descriptor is signalled; at most
  // timeoutMs (-1: no limit). True when the socket reported an event.
  bool WaitForWork(bool wantRead, int timeoutMs);
  // Signals the wake-up descriptor (any thread).
  void WakeWorker();
  int NewAttemptId();
  // Stops and joins the worker after the attempt id has moved on (no lock held).
  void StopWorker(int threadJoinTime);
  void CloseTransport() HOST_EXCLUDES(m_SocketLock);
  // The last pooled receive stream as it was returned; none when the pool is empty.
  std::unique_ptr<BitMemStream> TakePooledRecvLocked() HOST_REQUIRES(m_RecvLock);
  // A pooled stream in reading mode, its position and data left as they were.
  std::unique_ptr<BitMemStream> PopIdleRecvStream() HOST_EXCLUDES(m_RecvLock);
  void QueueReceived(std::unique_ptr<BitMemStream> stream) HOST_EXCLUDES(m_RecvLock);
  void QueueReceivedLocked(std::unique_ptr<BitMemStream> stream) HOST_REQUIRES(m_RecvLock);
  // Queues `stream` and takes an idle one (in reading mode; none when the pool is empty) in one
  // hold of the lock.
  std::unique_ptr<BitMemStream> QueueReceivedTakeIdle(std::unique_ptr<BitMemStream> stream)
      HOST_EXCLUDES(m_RecvLock);
  // A stream grown far beyond a frame is replaced by a small one before it is pooled.
  static void KeepPooledSize(std::unique_ptr<BitMemStream>& stream);
  void ReturnSendStream(std::unique_ptr<BitMemStream> stream) HOST_EXCLUDES(m_SendLock);

  engine::Mutex m_SocketLock;
  engine::Mutex m_RecvLock;
  engine::Mutex m_SendLock;

  std::deque<std::unique_ptr<BitMemStream>> m_RecvQueue HOST_GUARDED_BY(m_RecvLock);
  std::vector<std::unique_ptr<BitMemStream>> m_TmpRecvPool HOST_GUARDED_BY(m_RecvLock);
  // Frames and body bytes waiting in m_RecvQueue (written under m_RecvLock, read by the worker).
  std::atomic<int> m_RecvQueuedCount{0};
  std::atomic<std::int64_t> m_RecvQueuedBytes{0};
  std::deque<std::unique_ptr<BitMemStream>> m_SendQueue HOST_GUARDED_BY(m_SendLock);
  std::vector<std::unique_ptr<BitMemStream>> m_TmpSendPool HOST_GUARDED_BY(m_SendLock);

  std::atomic<int> m_TotalSendLength{0};
  // Added to by the worker alone (a load and a store per receive).
  std::atomic<int> m_TotalRecvLength{0};

  std::thread m_WorkingThread;
  // Set by the worker as its last act; read by isAlive and the bounded join.
  std::mutex m_WorkerEndMutex;
  std::condition_variable m_WorkerEndCv;
  std::atomic<bool> m_WorkerRunning{false};
  std::atomic<int> m_LoopThreadId{0};
  // The worker's wake-up descriptor (an eventfd): signalled for a queued send, a new attempt id,
  // the destruction and a drain that makes room in a full receive queue.
  int m_WakeFd = -1;
  // Set by the worker while a full receive queue keeps it from reading.
  std::atomic<bool> m_RecvHeld{false};
  // Worker only: the wait at the end of the last turn has ended.
  bool m_WaitEnded = false;
  // Worker only: the last receive got every byte it asked for / this turn's receive got bytes.
  bool m_ReceiveWasFull = false;
  bool m_ReceivedBytes = false;

  // The worker's own (written by the main thread only once the worker has ended).
  // The receive buffer with its position, bytes left and size-or-body state.
  FrameReader m_RecvFrame;
  // The idle stream the next completed frame goes into (none: one is taken from the pool then).
  std::unique_ptr<BitMemStream> m_NextRecvStream;
  // Added to by the worker alone, as m_TotalRecvLength.
  std::atomic<int> m_BiRecvBuffer{0};
  std::unique_ptr<BitMemStream> m_SendingBMS;
  std::uint8_t* m_SendBuffer = nullptr;
  int m_SendBufferPos = 0;
  int m_SendBytesLeft = 0;
  bool m_IsSendingData = false;
  // Small queued frames gathered for one send (m_SendBuffer points here then).
  std::vector<std::uint8_t> m_SendGather;
  std::atomic<int> m_BiSendBuffer{0};

  std::string m_Host;
  int m_Port = 0;

  Flavour m_Flavour = Flavour::kGame;
  // The hook that turns a notice id into its body bytes (funcMessageToBytes here).
  const engine::Seam<MessageToBytes>* m_NoticeHook = &funcMessageToBytes;
  // Worker only: when its loop started, for the transport's clock.
  std::chrono::steady_clock::time_point m_LoopStart;

  Dns::Resolver m_Resolver;
  int m_ResolveTimeOutMs = kResolveTimeOutMs;
  int m_ConnectTimeOutMs = kConnectTimeOutMs;
};

}  // namespace net
