/*
 * Keeps one socket to Redis and matches each reply to the oldest command still waiting, since
 * Redis answers in the order it was asked. connect() leads to read(), which starts itself again
 * after each chunk, while command() queues the bytes that write() sends. A failure in any of these
 * goes to lost(), which empties the queues, answers the waiting commands and sets a timer for
 * connect(). The token alive_ ties a callback to its connection: lost() replaces it, so late
 * callbacks return at once.
 */
#include "server/RedisLink.h"

#include <hiredis/hiredis.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>

namespace tess::server {

RedisLink::RedisLink(boost::asio::io_context& io, std::string host, unsigned short port)
    : io_(io),
      host_(std::move(host)),
      port_(port),
      socket_(io),
      retry_(io),
      reader_(redisReaderCreate()),
      incoming_(64 * 1024) {
  connect();
}

RedisLink::~RedisLink() {
  // Closing the socket still lets its pending callbacks run later; with the token gone they return
  // before touching this object.
  alive_.reset();
  boost::system::error_code ec;
  socket_.close(ec);
  redisReaderFree(reader_);
}

void RedisLink::connect() {
  connecting_ = true;
  boost::system::error_code ec;
  boost::asio::ip::tcp::endpoint at(boost::asio::ip::make_address(host_, ec), port_);
  if (ec) {
    // The host is a name, not an address: it is looked up synchronously, and the first address
    // found is used.
    boost::asio::ip::tcp::resolver resolver(io_);
    const auto found = resolver.resolve(host_, std::to_string(port_), ec);
    if (ec || found.empty()) return lost();
    at = *found.begin();
  }
  socket_ = boost::asio::ip::tcp::socket(io_);
  std::weak_ptr<int> alive = alive_;
  socket_.async_connect(at, [this, alive](const boost::system::error_code& error) {
    if (alive.expired()) return;
    connecting_ = false;
    if (error) return lost();
    boost::system::error_code ignored;
    socket_.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
    up_ = true;
    // A reply cut off by the old connection's end must not be joined to the first bytes of the new
    // one.
    redisReaderFree(reader_);
    reader_ = redisReaderCreate();
    read();
    if (onUp) onUp();
  });
}

void RedisLink::lost() {
  const bool wasUp = up_;
  up_ = false;
  connecting_ = false;
  boost::system::error_code ignored;
  socket_.close(ignored);
  alive_ = std::make_shared<int>(0);  // a read or write still pending on the old socket changes nothing
  outgoing_.clear();
  writing_.clear();
  std::deque<Answer> answers;
  // The queue is taken out first, because an answer may call command() while the loop runs.
  answers.swap(waiting_);
  for (Answer& a : answers)
    if (a) a(nullptr);
  if (wasUp && onDown) onDown();
  retry_.expires_after(std::chrono::milliseconds(500));
  // Taken after alive_ was replaced; a pointer to the old token would have expired and the retry
  // would do nothing.
  std::weak_ptr<int> alive = alive_;
  retry_.async_wait([this, alive](const boost::system::error_code& ec) {
    if (!ec && !alive.expired() && !up_ && !connecting_) connect();
  });
}

void RedisLink::command(const std::vector<std::string>& args, Answer answer) {
  if (!up_) {
    if (answer) boost::asio::post(io_, [answer = std::move(answer)] { answer(nullptr); });
    return;
  }
  // The lengths count bytes, so a value may hold line breaks: GET with ab goes out as *2, $3, GET,
  // $2, ab, each ended by \r\n.
  outgoing_ += '*' + std::to_string(args.size()) + "\r\n";
  for (const std::string& a : args) {
    outgoing_ += '$' + std::to_string(a.size()) + "\r\n";
    outgoing_ += a;
    outgoing_ += "\r\n";
  }
  // An empty answer is queued too, or the replies would go to the wrong commands.
  waiting_.push_back(std::move(answer));
  // While writing_ is being sent its buffer must not change; what comes meanwhile gathers in
  // outgoing_ and goes out in the next write.
  if (writing_.empty()) write();
}

void RedisLink::write() {
  if (outgoing_.empty()) return;
  writing_.swap(outgoing_);
  outgoing_.clear();
  std::weak_ptr<int> alive = alive_;
  boost::asio::async_write(socket_, boost::asio::buffer(writing_),
                           [this, alive](const boost::system::error_code& ec, std::size_t) {
                             if (alive.expired()) return;
                             if (ec) return lost();
                             writing_.clear();
                             write();
                           });
}

void RedisLink::read() {
  std::weak_ptr<int> alive = alive_;
  socket_.async_read_some(boost::asio::buffer(incoming_),
                          [this, alive](const boost::system::error_code& ec, std::size_t n) {
                            if (alive.expired()) return;
                            if (ec || redisReaderFeed(reader_, incoming_.data(), n) != REDIS_OK) return lost();
                            // One chunk may hold several replies or part of one; a null reply
                            // means that more bytes are needed.
                            for (;;) {
                              void* reply = nullptr;
                              if (redisReaderGetReply(reader_, &reply) != REDIS_OK) return lost();
                              if (!reply) break;
                              const auto* r = static_cast<const redisReply*>(reply);
                              // A channel's message answers no command.
                              const bool pushed = r->type == REDIS_REPLY_ARRAY && r->elements == 3 &&
                                                  r->element[0]->type == REDIS_REPLY_STRING &&
                                                  std::string(r->element[0]->str, r->element[0]->len) == "message";
                              if (pushed) {
                                if (onPush) onPush(r);
                              } else if (!waiting_.empty()) {
                                Answer a = std::move(waiting_.front());
                                waiting_.pop_front();
                                if (a) a(r);
                              }
                              // The reply lives only until here: an answer or onPush must copy
                              // what it wants to keep.
                              freeReplyObject(reply);
                              if (alive.expired()) return;
                            }
                            read();
                          });
}

}  // namespace tess::server
