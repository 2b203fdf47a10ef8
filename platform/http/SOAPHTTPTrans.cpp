/*
 * Posts a SOAP request through libcurl and writes the answer's body into the caller's stream.
 * Execute keeps the state of one transfer in a record on its stack and gives its address to the
 * callbacks, which feed the request, read the headers and store the body. What the caller's
 * handlers or stream raise is kept there and raised again once the library has returned. One lock
 * is held for the whole transfer, while cancelling only sets a flag that the progress callback
 * polls. The easy handle outlives the request to keep its connection open.
 */
#include "SOAPHTTPTrans.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>

#include "CurlLibrary.h"
#include "Streams.h"
#include "SysUtils.h"

namespace {

// A handle or a list exists only once the library has been loaded.
struct TEasyDeleter {
    void operator()(CURL* curl) const { TCurlLibrary::Get().easy_cleanup(curl); }
};
struct TListDeleter {
    void operator()(curl_slist* list) const { TCurlLibrary::Get().slist_free_all(list); }
};
using TEasy = std::unique_ptr<CURL, TEasyDeleter>;

// The request's header lines; each is wiped before it is freed, as one carries the credentials.
class THeaderList {
public:
    THeaderList() = default;
    THeaderList(const THeaderList&) = delete;
    THeaderList& operator=(const THeaderList&) = delete;
    ~THeaderList()
    {
        // The lines are wiped here, before the member's own destructor frees them; after that the
        // bytes could no longer be reached.
        for (curl_slist* line = list_.get(); line; line = line->next)
            explicit_bzero(line->data, std::strlen(line->data));
    }
    void Append(const std::string& line)
    {
        // On failure the old list is unchanged and still owned by list_, so it is wiped and freed
        // as usual. On success the old pointer has to be released before the reset, which would
        // otherwise free lines that the grown list still contains.
        curl_slist* grown = TCurlLibrary::Get().slist_append(list_.get(), line.c_str());
        if (!grown)
            throw ESOAPHTTPException("The HTTP library could not be started (out of memory)");
        (void)list_.release(); // the grown list starts with the same first line
        list_.reset(grown);
    }
    // Only lent: the list must stay alive until the transfer is over. It is null before the first
    // Append.
    curl_slist* Get() const { return list_.get(); }

private:
    std::unique_ptr<curl_slist, TListDeleter> list_;
};

// A text that holds a secret: its bytes are wiped when it goes.
class TSecret {
public:
    TSecret() = default;
    TSecret(const TSecret&) = delete;
    TSecret& operator=(const TSecret&) = delete;
    // Runs on exceptions too, so a failed Append does not leave the credentials in memory freed by
    // this string.
    ~TSecret() { WipeText(text); }
    std::string text;
};

std::string Base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for each three bytes begun: 1 byte gives 4, 4 bytes give 8. Reserving them
    // avoids regrowing, which would leave parts of an encoded secret in freed memory.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts matter where char is signed: a byte above 127 would spread its sign over the
        // upper bits and index outside the table. "Man" is 77, 97, 110, which gives the digits 19,
        // 22, 5 and 46: "TWFu".
        const unsigned n = unsigned((unsigned char)bytes[i]) << 16 | unsigned((unsigned char)bytes[i + 1]) << 8 |
                           unsigned((unsigned char)bytes[i + 2]);
        out += {digits[n >> 18], digits[(n >> 12) & 63], digits[(n >> 6) & 63], digits[n & 63]};
    }
    if (bytes.size() - i == 1) {
        // One byte left gives two digits and two signs of padding: "M" becomes "TQ==".
        const unsigned n = unsigned((unsigned char)bytes[i]) << 16;
        out += {digits[n >> 18], digits[(n >> 12) & 63], '=', '='};
    } else if (bytes.size() - i == 2) {
        const unsigned n = unsigned((unsigned char)bytes[i]) << 16 | unsigned((unsigned char)bytes[i + 1]) << 8;
        out += {digits[n >> 18], digits[(n >> 12) & 63], digits[(n >> 6) & 63], '='};
    }
    return out;
}

std::string Lower(std::string text)
{
    // The parameter is an unsigned char because tolower is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The host of "scheme://host:port/path" or of "host:port"; brackets of an IPv6 address dropped.
std::string HostOf(std::string address)
{
    size_t scheme = address.find("://");
    if (scheme != std::string::npos)
        address.erase(0, scheme + 3);
    address = address.substr(0, address.find_first_of("/?#"));
    size_t at = address.rfind('@');
    if (at != std::string::npos)
        address.erase(0, at + 1);
    if (!address.empty() && address[0] == '[') {
        size_t close = address.find(']');
        // For "[::1]:80" the bracket closes at 4, so three characters from 1 are taken: "::1".
        // Without a closing bracket the rest of the text is the host.
        return Lower(address.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    }
    // A bare IPv6 address has several colons and no port.
    if (std::count(address.begin(), address.end(), ':') > 1)
        return Lower(address);
    return Lower(address.substr(0, address.find(':')));
}

// Standard texts for a status line that came without one.
const char* StandardReason(long code)
{
    // 500 is not listed because Execute does not treat it as a failure. Other codes get the
    // general text.
    switch (code) {
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "HTTP error";
    }
}

} // namespace

bool BypassesProxy(const std::string& url, const std::string& byPassList)
{
    const std::string host = HostOf(url);
    if (host.empty())
        return false;
    size_t start = 0;
    while (start < byPassList.size()) {
        size_t end = byPassList.find_first_of(";, \t", start);
        if (end == std::string::npos)
            end = byPassList.size();
        const std::string entry = byPassList.substr(start, end - start);
        // Two separators in a row, as in "a; b", give an empty entry, which is skipped.
        if (!entry.empty() && HostOf(entry) == host)
            return true;
        start = end + 1;
    }
    return false;
}

void WipeText(std::string& text)
{
    // explicit_bzero is used since a plain memset of text about to be dropped may be optimised
    // away. It must come before clear(), which sets the size to zero.
    if (!text.empty())
        explicit_bzero(text.data(), text.size());
    text.clear();
}

struct THTTPReqResp::TCurl {
    std::mutex transferLock; // held for a whole transfer
    // Atomic because Cancel writes it without the lock while a transfer on another thread reads
    // it.
    std::atomic<bool> cancelled{false};
    // Made by the first Execute and used again by later ones; only the holder of transferLock may
    // touch it.
    TEasy easy;
};

// The state of one Execute call. The callbacks get its address as their data pointer, so it must
// live until easy_perform has returned.
struct THTTPReqResp::TTransfer {
    THTTPReqResp* owner = nullptr;
    const std::string* request = nullptr;
    size_t sent = 0;
    TStream* response = nullptr;
    int64_t start = 0;       // where the answer's body begins in the response
    int64_t received = 0;    // bytes of the last answer's body
    int64_t limit = 0;       // more than this is refused
    bool tooLarge = false;
    std::string reason;      // of the last status line
    std::string contentType; // of the last answer
    std::exception_ptr failure; // what a handler of ours raised inside the library
};

namespace {

using TTransfer = THTTPReqResp::TTransfer;

// Hands the library the next piece of the request. Zero, returned when all has been sent, marks
// the end of the body.
size_t ReadBody(char* buffer, size_t size, size_t count, void* data)
{
    auto* t = static_cast<TTransfer*>(data);
    const size_t n = std::min(size * count, t->request->size() - t->sent);
    std::memcpy(buffer, t->request->data() + t->sent, n);
    t->sent += n;
    if (n > 0 && t->owner->OnPostingData) {
        try {
            t->owner->OnPostingData(int64_t(t->sent), int64_t(t->request->size()));
        } catch (...) {
            // An exception must not unwind through the library's C code, so it is stored and the
            // transfer aborted; Execute raises it again.
            t->failure = std::current_exception();
            return CURL_READFUNC_ABORT;
        }
    }
    return n;
}

int SeekBody(void* data, curl_off_t offset, int origin)
{
    auto* t = static_cast<TTransfer*>(data);
    // The library seeks when it has to send the body again, for instance on a new connection after
    // a kept one turned out closed. An offset equal to the size is valid and means that nothing is
    // left to send.
    if (origin != SEEK_SET || offset < 0 || size_t(offset) > t->request->size())
        return CURL_SEEKFUNC_CANTSEEK;
    t->sent = size_t(offset);
    return CURL_SEEKFUNC_OK;
}

// Drops what an earlier answer of the same transfer left in the response.
void ForgetBody(TTransfer* t)
{
    // The stream is cut back to where this answer began, so what the caller had written before
    // that stays. With nothing received the stream is not touched.
    if (t->received > 0) {
        t->response->SetSize(t->start);
        t->response->SetPosition(t->start);
    }
    t->received = 0;
}

// Called for each header line, status lines included. A transfer can bring several answers, such
// as an interim one or a proxy's, so a new status line discards what the previous one left.
size_t ReceiveHeader(char* buffer, size_t size, size_t count, void* data)
{
    auto* t = static_cast<TTransfer*>(data);
    // The buffer is not null-terminated, so the length has to be given.
    std::string line(buffer, size * count);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0) {
        ForgetBody(t);
        t->contentType.clear();
        t->reason.clear();
        // "HTTP/1.1 200 OK": the reason is what follows the code.
        size_t code = line.find(' ');
        // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the reason starts at 13. In
        // "HTTP/1.1 404" there is no second space and the reason stays empty.
        size_t reason = code == std::string::npos ? std::string::npos : line.find(' ', code + 1);
        if (reason != std::string::npos)
            t->reason = Trim(line.substr(reason + 1));
    } else if (Lower(line.substr(0, 13)) == "content-type:") {
        t->contentType = Trim(line.substr(13));
    } else if (Lower(line.substr(0, 15)) == "content-length:") {
        // Refused before the first byte of the body comes.
        if (std::strtoll(line.c_str() + 15, nullptr, 10) > t->limit) {
            t->tooLarge = true;
            return 0;
        }
    }
    return size * count;
}

size_t ReceiveBody(char* buffer, size_t size, size_t count, void* data)
{
    auto* t = static_cast<TTransfer*>(data);
    const size_t n = size * count;
    // Needed beside the header check, as a chunked answer announces no length. The test runs
    // before the write: a body of exactly the limit is accepted, and a piece that would pass it is
    // not stored at all.
    if (t->received + int64_t(n) > t->limit) {
        t->tooLarge = true;
        return 0; // short: the library stops reading
    }
    try {
        t->response->WriteBuffer(buffer, int64_t(n));
        t->received += int64_t(n);
        // The total is given as 0, as it is not tracked here.
        if (t->owner->OnReceivingData)
            t->owner->OnReceivingData(t->received, 0);
    } catch (...) {
        t->failure = std::current_exception();
        return 0; // ends the transfer with a write error
    }
    return n;
}

int CheckCancelled(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero answer makes the library stop with CURLE_ABORTED_BY_CALLBACK. It also asks while
    // no data moves, so a silent server does not hold up a cancel.
    return static_cast<std::atomic<bool>*>(data)->load() ? 1 : 0;
}

// The failure's fixed phrase (the reporter shows it in Russian), then the library's own words
// in brackets, for the log.
std::string FailureText(const TCurlLibrary& curl, CURL* easy, CURLcode code, const char* detail)
{
    // The error buffer says more than the code's general text but may be empty, hence the choice.
    const std::string why = " (" + std::string(detail[0] ? detail : curl.easy_strerror(code)) + ")";
    curl_off_t connected = 0;
    curl.easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connected);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        return "A connection with the server could not be established" + why;
    case CURLE_OPERATION_TIMEDOUT:
        // No connection time means that the time ran out before the server was reached, which is
        // reported as a failed connection.
        if (connected == 0)
            return "A connection with the server could not be established" + why;
        return "The operation timed out" + why;
    // An abort from ReadBody gives this code too, but Execute raises the stored exception before
    // it comes here.
    case CURLE_ABORTED_BY_CALLBACK:
        return "The operation has been canceled";
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
        return "The connection with the server was terminated abnormally" + why;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
        return "The server returned an invalid or unrecognized response" + why;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return "The certificate authority is invalid or incorrect" + why;
    case CURLE_SSL_CONNECT_ERROR:
        return "A secure connection with the server could not be established" + why;
    default:
        return "The request to the server failed" + why;
    }
}

// The library, loaded by the first request; a failure to load it is the request's failure.
const TCurlLibrary& LoadedLibrary(const std::string& url)
{
    // Loading knows nothing of the request, so the address is added here to give the message the
    // same ending as the other failures.
    try {
        return TCurlLibrary::Get();
    } catch (const ESOAPHTTPException& e) {
        throw ESOAPHTTPException(e.Message + " - '" + url + "'");
    }
}

std::string TooLargeText(int64_t limit)
{
    // Whole megabytes, rounded down but at least 1: 3145728 gives 3, and 500000 gives 1 instead of
    // 0.
    return Format("The server's answer is larger than %d MB", int(std::max<int64_t>(1, limit >> 20)));
}

} // namespace

THTTPReqResp::THTTPReqResp(TComponent* owner) : TComponent(owner), curl_(std::make_unique<TCurl>()) {}

THTTPReqResp::~THTTPReqResp()
{
    // The flag is set before the wait, so a transfer on another thread ends early instead of
    // running its full time. The lock is released at the end of the body, before the members, the
    // mutex among them, are destroyed.
    Cancel();
    std::lock_guard wait(curl_->transferLock);
    WipeText(password_);
}

void THTTPReqResp::SetPassword(const std::string& password)
{
    // Wiped first, as the assignment may move to a larger buffer and free the old one with the
    // former password in it.
    WipeText(password_);
    password_ = password;
}

// Takes no lock: Execute holds it for the whole transfer, so waiting for it would mean waiting for
// the very thing to be stopped.
void THTTPReqResp::Cancel() { curl_->cancelled = true; }

void THTTPReqResp::Execute(const std::string& request, TStream& response)
{
    // An easy handle must not be used by two threads at once, so concurrent calls run one after
    // the other.
    std::lock_guard hold(curl_->transferLock);
    const std::string url = url_;
    // The flag is tested, not cleared, so a Cancel that came before the start still stops this
    // request.
    if (curl_->cancelled)
        throw ESOAPHTTPException("The operation has been canceled - '" + url + "'");
    const TCurlLibrary& curl = LoadedLibrary(url);
    if (!curl_->easy)
        curl_->easy.reset(curl.easy_init());
    CURL* easy = curl_->easy.get();
    if (!easy)
        throw ESOAPHTTPException("The HTTP library could not be started - '" + url + "'");
    // The connection stays open from one request to the next; the options do not.
    curl.easy_reset(easy);

    TTransfer t;
    t.owner = this;
    t.request = &request;
    t.response = &response;
    // The body goes in at the stream's current position, which is also where a failed transfer
    // cuts it back to.
    t.start = response.Position();
    t.limit = maxAnswerSize_;
    // Starts as an empty text, because FailureText takes a first byte of zero to mean that the
    // library left no details.
    char detail[CURL_ERROR_SIZE] = {};
    THeaderList headers;
    headers.Append("Content-Type: text/xml");
    // "SOAPAction;" makes the library send the header with an empty value.
    headers.Append(soapAction_.empty() ? std::string("SOAPAction;") : "SOAPAction: \"" + soapAction_ + "\"");
    // An empty value removes the header. Otherwise the library may announce a larger body with
    // "Expect: 100-continue" and wait for the server before sending it.
    headers.Append("Expect:");
    if (!userName_.empty()) {
        // Basic credentials with the first request: the server asks for no other scheme, and
        // a probe without them would send every request twice.
        TSecret pair, line;
        // Reserved in full so that appending never moves the text and leaves a piece of the
        // password behind in freed memory.
        pair.text.reserve(userName_.size() + 1 + password_.size());
        pair.text.append(userName_).append(":").append(password_);
        // 21 is the length of "Authorization: Basic ", the rest that of the Base64 text: a pair of
        // 6 bytes gives 8 digits, 29 in all.
        line.text.reserve(21 + (pair.text.size() + 2) / 3 * 4);
        line.text = "Authorization: Basic ";
        TSecret encoded;
        encoded.text = Base64(pair.text);
        line.text += encoded.text;
        headers.Append(line.text);
    }

    curl.easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, detail);
    // Keeps the library from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // A redirect is not followed but comes back as its 3xx status, which is reported as a failure
    // below.
    curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(easy, CURLOPT_HTTPHEADER, headers.Get());
    curl.easy_setopt(easy, CURLOPT_POST, 1L);
    // With the length known the request carries Content-Length instead of being sent in chunks. No
    // POST data is set, so the body comes from ReadBody.
    curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.size()));
    curl.easy_setopt(easy, CURLOPT_READFUNCTION, ReadBody);
    curl.easy_setopt(easy, CURLOPT_READDATA, &t);
    curl.easy_setopt(easy, CURLOPT_SEEKFUNCTION, SeekBody);
    curl.easy_setopt(easy, CURLOPT_SEEKDATA, &t);
    curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, ReceiveHeader);
    curl.easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, ReceiveBody);
    curl.easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    // The progress callback is off by default; without this line CheckCancelled would not be
    // called.
    curl.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, CheckCancelled);
    curl.easy_setopt(easy, CURLOPT_XFERINFODATA, &curl_->cancelled);
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate names the host of the URL, in addition to the check of its
    // issuer above.
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caCertFile_.empty())
        curl.easy_setopt(easy, CURLOPT_CAINFO, caCertFile_.c_str());
    if (connectTimeout_ > 0)
        curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(connectTimeout_));
    if (receiveTimeout_ > 0) {
        // Less than one byte a second over the receive time counts as a stalled server. With 60
        // seconds to receive and 10 to connect, the whole request may take 70.
        curl.easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl.easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(receiveTimeout_));
        // A server that trickles its answer never falls below the low speed; the whole
        // request ends after the connection time and the receive time.
        curl.easy_setopt(easy, CURLOPT_TIMEOUT, long(receiveTimeout_ + std::max(connectTimeout_, 0)));
    }
    // An empty proxy option turns every proxy off, the environment's included.
    if (BypassesProxy(url, proxyByPass_))
        curl.easy_setopt(easy, CURLOPT_PROXY, "");
    else if (!proxy_.empty())
        curl.easy_setopt(easy, CURLOPT_PROXY, proxy_.c_str());

    const CURLcode result = curl.easy_perform(easy);
    // Drops the partial body before throwing, so the caller's stream does not keep an error page
    // or half an answer. It does not return.
    auto fail = [&](const std::string& message, int status) {
        ForgetBody(&t);
        throw ESOAPHTTPException(message, status);
    };
    // The order of these checks matters: a stored exception and an answer over the limit both show
    // up as a library error too, so the real cause is looked at first.
    if (t.failure) {
        ForgetBody(&t);
        std::rethrow_exception(t.failure);
    }
    if (t.tooLarge)
        fail(TooLargeText(t.limit) + " - '" + url + "'", 0);
    if (result != CURLE_OK)
        fail(FailureText(curl, easy, result, detail) + " - '" + url + "'", 0);

    long status = 0;
    curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // SOAP 1.1 sends its faults with status 500, so that body is left in the stream for the caller
    // to read.
    if (status >= 300 && status != 500) {
        const std::string reason = t.reason.empty() ? StandardReason(status) : t.reason;
        fail(Format("%s (%d) - '%s'", reason, int(status), url), int(status));
    }
    // Parameters are cut off before comparing: "Text/HTML; charset=utf-8" becomes "text/html". An
    // answer without a content type passes.
    const std::string mediaType = Lower(Trim(t.contentType.substr(0, t.contentType.find(';'))));
    // These are the types of error pages. The check also covers status 500, so a server's HTML
    // page is not taken for a SOAP fault.
    if (mediaType == "text/plain" || mediaType == "text/html")
        fail(Format("Received content of invalid Content-Type setting: %s - SOAP expects \"text/xml\"", t.contentType),
             int(status));
}
