#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// Reads one HTTP/1.x reply as it arrives from a connection that the server closes after it: the
// status line and headers, then a body by its Content-Length, in chunks, or up to the close. The
// reply comes from the network, so the headers (with every chunk line and trailer) and the body are
// each read only up to their bound; past either, or on anything that is not HTTP, the reply fails.
class HttpReplyReader {
  public:
    enum class State { Reading, Done, Failed };

    HttpReplyReader(qsizetype maxHeaderBytes, qsizetype maxBodyBytes);

    // Takes the bytes that arrived next; what follows a finished reply is ignored.
    State feed(QByteArrayView bytes);
    // The server closed the connection: ends a body read up to the close, fails anything unfinished.
    State closed();

    State state() const { return state_; }
    // The final status once the headers are read, else 0.
    int status() const { return status_; }
    const QByteArray& body() const { return body_; }

  private:
    enum class Part {
        StatusLine,
        Headers,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailers,
        LengthBody,
        BodyToClose
    };

    bool takeLine(QByteArrayView& bytes, QByteArray& line);
    bool readStatusLine(const QByteArray& line);
    bool readHeader(const QByteArray& line);
    bool startBody();
    bool readChunkSize(const QByteArray& line);
    bool takeBody(QByteArrayView& bytes, qsizetype count);
    State fail();

    qsizetype maxHeaderBytes_;
    qsizetype maxBodyBytes_;
    qsizetype headerBytes_ = 0;
    State state_ = State::Reading;
    Part part_ = Part::StatusLine;
    int status_ = 0;
    int replyStatus_ = 0;
    qint64 contentLength_ = -1;
    bool chunked_ = false;
    qint64 remaining_ = 0;
    QByteArray line_;
    QByteArray body_;
};
