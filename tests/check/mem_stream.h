// In-memory input streams for driving the reader and the condenser in unit tests.
#ifndef QUARNEL_TESTS_MEM_STREAM_H
#define QUARNEL_TESTS_MEM_STREAM_H

#include <cstdio>
#include <string>

// Holds a copy of the bytes and a read stream over them; the stream closes with the object.
class MemStream {
public:
    explicit MemStream(const std::string& bytes) : bytes_(bytes.empty() ? std::string(1, '\0') : bytes) {
        stream_ = fmemopen(&bytes_[0], bytes.size(), "r");
        if (bytes.empty() && stream_ == nullptr) stream_ = std::fopen("/dev/null", "r");
    }
    ~MemStream() {
        if (stream_ != nullptr) std::fclose(stream_);
    }
    MemStream(const MemStream&) = delete;
    MemStream& operator=(const MemStream&) = delete;
    std::FILE* get() const { return stream_; }

private:
    std::string bytes_;
    std::FILE* stream_;
};

#endif
