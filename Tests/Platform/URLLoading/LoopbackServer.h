/*
 * Serves HTTP requests from inside a test process. The constructor has the socket listening before
 * it returns, then one thread accepts connections and gives each a worker thread. A worker reads
 * one request through its stream, records it under the mutex, lets the handler or writer answer
 * and closes the socket. The destructor stops the accept thread first and then waits for the
 * workers, so handlers run on other threads than the test's and whatever they capture has to
 * outlive the server.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for one test: each connection gets one response, made by the
// test's handler from the request, then the connection closes. Requests are recorded. A stream
// layer (LoopbackTls.h) may wrap each accepted socket.
#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

struct LoopbackRequest
{
    std::string method;
    std::string path;
    std::string head; // request line and header lines
    std::string body;
};

// How bytes move over an accepted socket: plain by default.
struct LoopbackStream
{
    // One object serves one connection, so a derived class can keep that connection's state in its
    // members.
    virtual ~LoopbackStream() = default;
    // False when the connection cannot be used (a failed handshake).
    virtual bool Open(int) { return true; }
    virtual ssize_t Receive(int socket, char* buffer, size_t size) { return recv(socket, buffer, size, 0); }
    // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE and end the test
    // process; this way it is an ordinary error.
    virtual ssize_t Send(int socket, const char* data, size_t size) { return send(socket, data, size, MSG_NOSIGNAL); }
    // Also called when Open has failed. The server never closes an accepted socket itself, so an
    // override has to.
    virtual void Close(int socket) { close(socket); }
};
using LoopbackStreamFactory = std::function<std::unique_ptr<LoopbackStream>()>;

class LoopbackServer
{
  public:
    using Handler = std::function<std::string(const LoopbackRequest&)>;
    // Answers in pieces: `send` returns false once the peer has gone; the writer may pause
    // between pieces (slow and stalled answers) and should end when Stopping() turns true.
    using Writer = std::function<void(const LoopbackRequest&, const std::function<bool(const std::string&)>& send)>;
    explicit LoopbackServer(Handler handler, LoopbackStreamFactory streams = nullptr)
        : m_Handler(std::move(handler)), m_Streams(std::move(streams))
    {
        Open();
    }
    explicit LoopbackServer(Writer writer) : m_Writer(std::move(writer)) { Open(); }
    bool Stopping() const { return m_Stop; }

  private:
    void Open()
    {
        m_Socket = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_Socket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is left at 0, so the system picks a free one and tests can run side by side.
        // getsockname then tells which one it was.
        bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        listen(m_Socket, 64);
        // Comes last, as the thread uses the socket set up above. Clients connecting before it
        // reaches accept wait in the listen queue.
        m_Thread = std::thread([this] { Run(); });
    }

  public:
    ~LoopbackServer()
    {
        m_Stop = true;
        // Wakes the thread blocked in accept, which then fails and ends Run.
        shutdown(m_Socket, SHUT_RDWR);
        close(m_Socket);
        // Once the accept thread has ended no worker can be added, so the list can be walked
        // without the lock.
        m_Thread.join();
        for (std::thread& t : m_Workers)
            t.join();
    }
    std::string URL(const std::string& path, const char* scheme = "http") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_Port) + path;
    }
    int Port() const { return m_Port; }
    // Returns a copy taken under the lock, since workers may still be adding requests.
    std::vector<LoopbackRequest> Requests()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }

  private:
    void Run()
    {
        while (!m_Stop)
        {
            const int client = accept(m_Socket, nullptr, nullptr);
            if (client < 0)
                break;
            std::lock_guard<std::mutex> lock(m_Mutex);
            // A thread per connection keeps a slow or stalled answer from holding up the others.
            m_Workers.emplace_back([this, client] { Serve(client); });
        }
    }
    void Serve(int client)
    {
        std::unique_ptr<LoopbackStream> stream = m_Streams ? m_Streams() : std::make_unique<LoopbackStream>();
        if (!stream->Open(client))
        {
            stream->Close(client);
            return;
        }
        std::string data;
        char buffer[65536];
        size_t headEnd = std::string::npos;
        // Reads until the blank line that ends the head. A peer that closes or fails before that
        // gets no answer and leaves no record.
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos)
        {
            const ssize_t n = stream->Receive(client, buffer, sizeof buffer);
            if (n <= 0)
            {
                stream->Close(client);
                return;
            }
            data.append(buffer, static_cast<size_t>(n));
        }
        LoopbackRequest request;
        request.head = data.substr(0, headEnd);
        const size_t space = request.head.find(' ');
        request.method = request.head.substr(0, space);
        // For "GET /a HTTP/1.1" the first space is at 3 and the next at 6, so the path starts at 4
        // and is 6 - 3 - 1 = 2 characters long.
        request.path = request.head.substr(space + 1, request.head.find(' ', space + 1) - space - 1);
        size_t length = 0;
        // 16 is the length of the name with its colon and space. Without the field the length
        // stays 0, and the body is whatever arrived together with the head.
        const size_t field = request.head.find("Content-Length: ");
        if (field != std::string::npos)
            length = std::stoul(request.head.substr(field + 16));
        request.body = data.substr(headEnd + 4);
        while (request.body.size() < length)
        {
            const ssize_t n = stream->Receive(client, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.body.append(buffer, static_cast<size_t>(n));
        }
        {
            // Recorded before the answer goes out, so a test that has its response finds the
            // request in Requests().
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Requests.push_back(request);
        }
        // A single send may take only part of the data, so this repeats from where it stopped
        // until the piece is out or the peer is gone.
        auto send = [&](const std::string& piece)
        {
            size_t sent = 0;
            while (sent < piece.size())
            {
                const ssize_t n = stream->Send(client, piece.data() + sent, piece.size() - sent);
                if (n <= 0)
                    return false;
                sent += static_cast<size_t>(n);
            }
            return true;
        };
        if (m_Writer)
            m_Writer(request, send);
        else
            send(m_Handler(request));
        stream->Close(client);
    }

    Handler m_Handler;
    Writer m_Writer;
    LoopbackStreamFactory m_Streams;
    int m_Socket = -1;
    int m_Port = 0;
    // Set by the destructor's thread while the accept thread and the writers read it, hence
    // atomic.
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::vector<std::thread> m_Workers;
    std::vector<LoopbackRequest> m_Requests;
};

// Extra headers have to end in a line break each, such as "X-A: 1\r\n", because the blank line
// that closes the head follows them directly.
inline std::string HttpResponse(int status, const char* reason, const std::string& body,
                                const std::string& extraHeaders = "")
{
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}
