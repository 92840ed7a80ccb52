#pragma once

// A growable byte buffer that is also a text.

namespace IAP2 {

// A growable byte buffer that always keeps a zero behind its content, so that constData() is a
// text as well as length() bytes. Operations on an array without a buffer (moved from, or a
// failed copy) log and change nothing.
class ByteArray {
public:
    ByteArray();
    ByteArray(char* pStr, int len);
    ByteArray(const ByteArray& other);
    ByteArray(ByteArray&& other) noexcept;
    ByteArray& operator=(ByteArray&& other) noexcept;
    ByteArray& operator=(const ByteArray& other);
    ByteArray& operator=(ByteArray& other);
    ~ByteArray();

    void clear();
    int length() const;
    int getUsedSize() const;
    char* data();
    const char* constData() const;
    ByteArray& append(char* pStr, int len);
    ByteArray& append(char* pStr);
    ByteArray& append(char c);
    ByteArray& append(ByteArray& other);
    void resize(int size);
    void reserve(int size);
    ByteArray mid(int pos, int len) const;
    ByteArray mid(int pos) const;
    int capacity() const { return mAllocSize; }

private:
    void copyFrom(const ByteArray& other);

    char* mpByteArray;
    int mAllocSize;
    int mUsedSize;
};

} // namespace IAP2
