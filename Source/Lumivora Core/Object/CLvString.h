#pragma once

// The core's text type: a value with its characters inline, so that strings can be copied,
// kept in arrays and used as members of long-lived objects without any heap traffic.

class CLvString
{
public:
    static constexpr int kBufferSize = 2048;
    static constexpr int kMaxLength = kBufferSize - 1;

    CLvString() { Init(); }
    CLvString(const char* s);
    // Copies are whole-buffer copies; the type stays trivially copyable so arrays can move it
    // with memcpy.
    CLvString(const CLvString&) = default;
    CLvString& operator=(const CLvString&) = default;
    ~CLvString() = default;

    void Init();
    static int SafeStrlen(const char* s);
    void AssignCopy(int len, const char* s);
    CLvString& operator=(const char* s);
    void CopyFromStr(const unsigned char* s);
    void CopyFromPStr(const unsigned char* p);
    void GetPStr(unsigned char* out, int max) const;
    void GetStr(char* out, int max) const;

    int GetLength() const;
    char* GetData() { return m_szData; }
    operator const char*() const { return m_szData; }
    char* GetBufferSetLength(int n);
    char* GetBuffer(int n) { return GetBufferSetLength(n); }
    void Release() { Init(); }
    int Compare(const char* s) const;

    friend bool operator==(const CLvString& a, const CLvString& b) { return a.Compare(b.m_szData) == 0; }
    friend bool operator==(const CLvString& a, const char* b) { return a.Compare(b) == 0; }
    friend bool operator==(const char* a, const CLvString& b) { return b.Compare(a) == 0; }

private:
    char m_szData[kBufferSize];
};
