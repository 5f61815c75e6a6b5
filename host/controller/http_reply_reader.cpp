#include "controller/http_reply_reader.h"

#include <algorithm>
#include <utility>

static bool allDigits(QByteArrayView text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

HttpReplyReader::HttpReplyReader(qsizetype maxHeaderBytes, qsizetype maxBodyBytes)
    : maxHeaderBytes_(maxHeaderBytes), maxBodyBytes_(maxBodyBytes) {}

HttpReplyReader::State HttpReplyReader::fail() {
    state_ = State::Failed;
    body_.clear();
    line_.clear();
    return state_;
}

// One line of the headers or the chunk framing, without its CR LF; false while it has not ended. Every
// byte of them counts against the header bound, also a line that never ends.
bool HttpReplyReader::takeLine(QByteArrayView& bytes, QByteArray& line) {
    const qsizetype end = bytes.indexOf('\n');
    const qsizetype taken = end < 0 ? bytes.size() : end + 1;
    headerBytes_ += taken;
    if (headerBytes_ > maxHeaderBytes_) {
        fail();
        return false;
    }
    line_ += bytes.first(taken);
    bytes = bytes.sliced(taken);
    if (end < 0)
        return false;
    line_.chop(line_.endsWith("\r\n") ? 2 : 1);
    line = std::exchange(line_, QByteArray());
    return true;
}

// "HTTP/1.1 200 OK": the version, then three digits and a blank or the end.
bool HttpReplyReader::readStatusLine(const QByteArray& line) {
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ')
        return false;
    const QByteArrayView code = QByteArrayView(line).sliced(9, 3);
    if (!allDigits(code) || (line.size() > 12 && line.at(12) != ' '))
        return false;
    replyStatus_ = code.toByteArray().toInt();
    contentLength_ = -1;
    chunked_ = false;
    // A switch of protocol was never asked for.
    return replyStatus_ >= 100 && replyStatus_ <= 599 && replyStatus_ != 101;
}

// Only the fields that say how the body comes matter; a body in a coding the request did not ask for
// cannot be read.
bool HttpReplyReader::readHeader(const QByteArray& line) {
    if (line.startsWith(' ') || line.startsWith('\t'))
        return true; // a folded continuation of a field of no interest here
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return false;
    const QByteArray name = line.first(colon).trimmed().toLower();
    const QByteArray value = line.sliced(colon + 1).trimmed().toLower();
    if (name == "content-length") {
        if (!allDigits(value) || value.size() > 15)
            return false;
        const qint64 length = value.toLongLong();
        if (contentLength_ >= 0 && contentLength_ != length)
            return false;
        contentLength_ = length;
    } else if (name == "transfer-encoding") {
        if (value != "chunked")
            return false;
        chunked_ = true;
    } else if (name == "content-encoding") {
        if (!value.isEmpty() && value != "identity")
            return false;
    }
    return true;
}

bool HttpReplyReader::startBody() {
    if (replyStatus_ < 200) {
        part_ = Part::StatusLine; // an interim reply; the final one follows
        return true;
    }
    status_ = replyStatus_;
    if (status_ == 204 || status_ == 304 || (!chunked_ && contentLength_ == 0)) {
        state_ = State::Done;
    } else if (chunked_) {
        part_ = Part::ChunkSize;
    } else if (contentLength_ > 0) {
        if (contentLength_ > maxBodyBytes_)
            return false;
        remaining_ = contentLength_;
        part_ = Part::LengthBody;
    } else {
        part_ = Part::BodyToClose;
    }
    return true;
}

// "1a;name=value": the size in hexadecimal digits, extensions ignored.
bool HttpReplyReader::readChunkSize(const QByteArray& line) {
    const qsizetype semicolon = line.indexOf(';');
    const QByteArray digits = (semicolon < 0 ? line : line.first(semicolon)).trimmed();
    if (digits.isEmpty() || digits.size() > 15)
        return false;
    bool ok = false;
    const qint64 size = digits.toLongLong(&ok, 16);
    if (!ok || size < 0 || digits.startsWith('+') || digits.startsWith('-'))
        return false;
    if (size == 0) {
        part_ = Part::Trailers;
        return true;
    }
    if (body_.size() + size > maxBodyBytes_)
        return false;
    remaining_ = size;
    part_ = Part::ChunkData;
    return true;
}

// Up to count bytes of the body; false past its bound.
bool HttpReplyReader::takeBody(QByteArrayView& bytes, qsizetype count) {
    const qsizetype taken = std::min(count, bytes.size());
    if (body_.size() + taken > maxBodyBytes_)
        return false;
    body_ += bytes.first(taken);
    bytes = bytes.sliced(taken);
    remaining_ -= taken;
    return true;
}

HttpReplyReader::State HttpReplyReader::feed(QByteArrayView bytes) {
    while (state_ == State::Reading && !bytes.isEmpty()) {
        bool ok = true;
        QByteArray line;
        switch (part_) {
        case Part::LengthBody:
        case Part::ChunkData:
            ok = takeBody(bytes, static_cast<qsizetype>(remaining_));
            if (ok && remaining_ == 0) {
                if (part_ == Part::LengthBody)
                    state_ = State::Done;
                else
                    part_ = Part::ChunkEnd;
            }
            break;
        case Part::BodyToClose:
            ok = takeBody(bytes, bytes.size());
            break;
        default:
            if (!takeLine(bytes, line))
                break;
            if (part_ == Part::StatusLine) {
                ok = readStatusLine(line);
                part_ = Part::Headers;
            } else if (part_ == Part::Headers) {
                ok = line.isEmpty() ? startBody() : readHeader(line);
            } else if (part_ == Part::ChunkSize) {
                ok = readChunkSize(line);
            } else if (part_ == Part::ChunkEnd) {
                ok = line.isEmpty();
                part_ = Part::ChunkSize;
            } else if (line.isEmpty()) {
                state_ = State::Done; // the end of the trailers
            }
            break;
        }
        if (!ok)
            return fail();
    }
    return state_;
}

HttpReplyReader::State HttpReplyReader::closed() {
    if (state_ != State::Reading)
        return state_;
    if (part_ != Part::BodyToClose)
        return fail();
    state_ = State::Done;
    return state_;
}
