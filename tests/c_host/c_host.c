/* A host written in C. It sees the module as a host from another compiler does: three exported functions, and
 * objects that are pointers to tables of plain functions whose first argument is the object. Every table below is
 * written out slot by slot from the public headers, so an operation that moves to another slot, a record that
 * changes its size or an id stored in another byte order shows here as a wrong answer rather than as a crash in
 * somebody's host. The host's own objects are C objects too, and the module must give back every reference that it
 * takes to them. */

#include "tests/c_host/module_loader.h"

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef uint32_t Result;
/* The top bit marks a failure, so kFalse is a success that answers "no". Result is unsigned:
   compare it with these values, since a test for less than zero would never hold. */
enum {
    kOk = 0,
    kFalse = 1,
    kNotImplemented = 0x80004001u,
    kNoInterface = 0x80004002u,
    kFailed = 0x80004005u,
    kInvalidArgument = 0x80070057u,
};

typedef uint16_t Unit; /* A UTF-16 code unit. */

typedef struct {
    uint8_t bytes[16];
} Uid;
_Static_assert(sizeof(Uid) == 16, "an id is 16 bytes");

/* The records of the factory, as a C compiler lays them out. */
typedef struct {
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
} FactoryInfo;
/* 64 + 256 + 128 bytes of text and 4 of flags, with no padding. The module writes through a
   pointer without being told the size, so a record that is too short here would be overrun. */
_Static_assert(sizeof(FactoryInfo) == 452, "FactoryInfo");

typedef struct {
    Uid classId;
    int32_t cardinality;
    char category[32];
    char name[64];
} ClassInfo;
/* 16 + 4 + 32 + 64. */
_Static_assert(sizeof(ClassInfo) == 116, "ClassInfo");

typedef struct {
    ClassInfo base;
    uint32_t classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
} ClassInfoExtended;
/* The 116 bytes of ClassInfo come first, then 4 + 128 + 3 * 64. */
_Static_assert(sizeof(ClassInfoExtended) == 440, "ClassInfoExtended");

typedef struct {
    Uid classId;
    int32_t cardinality;
    char category[32];
    Unit name[64];
    uint32_t classFlags;
    char subCategories[128];
    Unit vendor[64];
    Unit version[64];
    Unit sdkVersion[64];
} ClassInfoWide;
/* The name, vendor and versions take two bytes a character, but category and subCategories stay
   8-bit: 16 + 4 + 32 + 128 + 4 + 128 + 3 * 128. */
_Static_assert(sizeof(ClassInfoWide) == 696, "ClassInfoWide");

/* Slots 0 to 2 of every table. Self is a type, which parentheses cannot enclose. */
/* NOLINTBEGIN(bugprone-macro-parentheses) */
#define UNKNOWN_SLOTS(Self)                                                                                            \
    Result (*queryInterface)(Self * self, const Uid* id, void** object);                                               \
    uint32_t (*addRef)(Self * self);                                                                                   \
    uint32_t (*release)(Self * self);
/* NOLINTEND(bugprone-macro-parentheses) */

typedef struct Unknown Unknown;
/* A call goes by position and not by name, so the order of the members is the contract. Moving one
   would call another function through the wrong signature. */
typedef struct {
    UNKNOWN_SLOTS(Unknown)
} UnknownTable;
struct Unknown {
    const UnknownTable* table;
};

/* The factory as its widest interface describes it; the narrower ones are its first slots. */
typedef struct Factory Factory;
/* After the three common slots, getFactoryInfo is slot 3 and setHostContext slot 9. A narrower
   factory interface ends earlier but has the same slots up to there, so one table type serves for
   all. */
typedef struct {
    UNKNOWN_SLOTS(Factory)
    Result (*getFactoryInfo)(Factory* self, FactoryInfo* info);
    int32_t (*countClasses)(Factory* self);
    Result (*getClassInfo)(Factory* self, int32_t index, ClassInfo* info);
    Result (*createInstance)(Factory* self, const Uid* classId, const Uid* interfaceId, void** object);
    Result (*getClassInfo2)(Factory* self, int32_t index, ClassInfoExtended* info);
    Result (*getClassInfoUnicode)(Factory* self, int32_t index, ClassInfoWide* info);
    Result (*setHostContext)(Factory* self, Unknown* context);
} FactoryTable;
struct Factory {
    const FactoryTable* table;
};

typedef struct HostedComponent HostedComponent;
typedef struct {
    UNKNOWN_SLOTS(HostedComponent)
    Result (*initialize)(HostedComponent* self, Unknown* hostContext);
    Result (*terminate)(HostedComponent* self);
} HostedComponentTable;
struct HostedComponent {
    const HostedComponentTable* table;
};

typedef struct MediaSource MediaSource;
typedef struct FileMediaInfo FileMediaInfo;
typedef struct FileHandler FileHandler;
typedef struct {
    UNKNOWN_SLOTS(FileHandler)
    Result (*canOpen)(FileHandler* self, MediaSource* source);
    /* Answers with a pointer and not with a Result, so NULL is the refusal. */
    FileMediaInfo* (*getMediaInfo)(FileHandler* self, MediaSource* source);
} FileHandlerTable;
struct FileHandler {
    const FileHandlerTable* table;
};

typedef struct FileHandlerStatus FileHandlerStatus;
typedef struct {
    UNKNOWN_SLOTS(FileHandlerStatus)
    Result (*getStatus)(FileHandlerStatus* self);
} FileHandlerStatusTable;
struct FileHandlerStatus {
    const FileHandlerStatusTable* table;
};

typedef bool (*ModuleEntry)(void);
typedef Factory* (*GetFactory)(void);

/* The checks. */

static int failures;
static int checks;

/* Counts a check and reports a failed one without stopping, so one run shows all the failures it
   can reach. The detail is a number that helps to find the cause, such as an index, a count or the
   result received. */
static void check(bool condition, const char* what, long long detail)
{
    ++checks;
    if (!condition) {
        ++failures;
        fprintf(stderr, "FAILED: %s (%lld)\n", what, detail);
    }
}

/* An id from its registry form without braces, in the byte order of a COM GUID: the first three fields
 * little-endian, the last eight bytes as they stand. */
static Uid uidOf(const char* text)
{
    /* Where the two digits of each byte stand in the text. For "30DBC086-5898-..." the offsets 6,
       4, 2, 0 give 86 C0 DB 30, and 11, 9 give 98 58; from offset 19 on the bytes keep their
       order. The text must have all 36 characters, as the last offset is 34. */
    static const int kDigitsOfByte[16] = {6, 4, 2, 0, 11, 9, 16, 14, 19, 21, 24, 26, 28, 30, 32, 34};
    Uid id;
    for (int i = 0; i < 16; ++i) {
        unsigned value = 0;
        sscanf(text + kDigitsOfByte[i], "%2x", &value);
        id.bytes[i] = (uint8_t)value;
    }
    return id;
}

static bool sameId(const Uid* a, const Uid* b)
{
    return memcmp(a->bytes, b->bytes, sizeof a->bytes) == 0;
}

/* Searches inside the field only; strlen would run past a field that has no terminator. */
static bool isTerminated(const char* field, size_t size)
{
    return memchr(field, 0, size) != NULL;
}

/* True if the UTF-16 text holds the same ASCII characters as the 8-bit one. */
static bool sameAsciiText(const Unit* wide, size_t units, const char* narrow)
{
    /* If the narrow text ends first, its null differs from the wide unit and the loop returns
       false. If the wide text ends first, the last line sees that the narrow one goes on: "Ab"
       against "Abc" stops at 2, where narrow holds c. A wide text that fills all its units without
       a null is refused as well. */
    size_t i = 0;
    for (; i < units && wide[i] != 0; ++i) {
        if (wide[i] != (Unit)(unsigned char)narrow[i])
            return false;
    }
    return i < units && narrow[i] == 0;
}

/* The host's objects. */

/* A host context that answers nothing but IUnknown, so the module has to do without every host service. */
typedef struct {
    /* Must stay the first member: the module gets the address of the object as an Unknown* and
       reads the table from its start. */
    UnknownTable const* table;
    int32_t references;
    int32_t questions;
} BareContext;

/* Counts each question, also a refused one, so that the caller can see whether the module asked at
   all. A refusal clears the module's pointer; a success adds the reference that the module then
   has to release. */
static Result contextQuery(Unknown* self, const Uid* id, void** object)
{
    const Uid unknownId = uidOf("00000000-0000-0000-C000-000000000046");
    BareContext* context = (BareContext*)self;
    ++context->questions;
    if (!object)
        return kInvalidArgument;
    *object = NULL;
    if (!sameId(id, &unknownId))
        return kNoInterface;
    ++context->references;
    *object = self;
    return kOk;
}

static uint32_t contextAddRef(Unknown* self)
{
    return (uint32_t)++((BareContext*)self)->references;
}

/* Nothing is freed at zero, since the context is a local variable of checkFileHandler. The count
   is a plain integer, so the calls must not come from two threads at once. */
static uint32_t contextRelease(Unknown* self)
{
    return (uint32_t)--((BareContext*)self)->references;
}

static const UnknownTable kContextTable = {contextQuery, contextAddRef, contextRelease};

/* A media file of the host: the source interface, and the path interface that the module asks it for. The file is
 * this very program, which no reader can take, although its extension says otherwise. */
typedef struct CMediaSource CMediaSource;
/* Slots 3 to 6 after the common ones. The reserved members carry their slot numbers and keep
   getStreamFileText in slot 6. */
typedef struct {
    UNKNOWN_SLOTS(MediaSource)
    Result (*getPath)(MediaSource* self, Unit* path);
    Result (*reserved4)(MediaSource* self);
    Result (*reserved5)(MediaSource* self);
    Result (*getStreamFileText)(MediaSource* self, Unit* text);
} MediaSourceTable;

typedef struct HostPath HostPath;
typedef struct {
    /* Thirteen places fill slots 3 to 15, which puts getExtension in slot 16. */
    UNKNOWN_SLOTS(HostPath)
    Result (*reserved[13])(HostPath* self);
    Result (*getExtension)(HostPath* self, Unit* extension);
} HostPathTable;

/* The text calls receive a buffer but not its size. storeText writes at most this many units, the
   null included, and relies on the caller's buffer being as large. */
enum { kPathBufferUnits = 1024 };

/* One object with two interfaces. Each interface is the address of its own table pointer inside
   the object, while the reference count is shared, so a reference taken through one may be given
   back through the other. */
struct CMediaSource {
    MediaSourceTable const* source; /* The object's own pointer. */
    HostPathTable const* path;
    int32_t references;
    int32_t pathsGiven;
    int32_t extensionsGiven;
    const char* file;
};

/* Finds the object from an interface pointer. The source pointer is the object's own address; the
   path pointer lies offsetof(CMediaSource, path) bytes further on, which is taken off again.
   fromPath must match the table that the calling function stands in, or the counts would be read
   from the wrong place. */
static CMediaSource* sourceOf(void* self, bool fromPath)
{
    return (CMediaSource*)((char*)self - (fromPath ? offsetof(CMediaSource, path) : 0));
}

/* Serves both interfaces. IUnknown is answered with the source pointer whichever interface was
   asked, because COM tells objects apart by comparing that pointer. */
static Result sourceQuery(CMediaSource* source, const Uid* id, void** object)
{
    const Uid unknownId = uidOf("00000000-0000-0000-C000-000000000046");
    const Uid hostPathId = uidOf("ABB7F02D-FB4C-40CC-818F-7450366BE173");
    if (!object)
        return kInvalidArgument;
    *object = sameId(id, &unknownId) ? (void*)&source->source : sameId(id, &hostPathId) ? (void*)&source->path : NULL;
    if (!*object)
        return kNoInterface;
    ++source->references;
    return kOk;
}

/* Widens byte by byte, which is right for ASCII. A longer text is cut to 1023 characters, so that
   the null always fits. */
static void storeText(const char* text, Unit* buffer)
{
    size_t i = 0;
    for (; text[i] != 0 && i + 1 < kPathBufferUnits; ++i)
        buffer[i] = (Unit)(unsigned char)text[i];
    buffer[i] = 0;
}

static Result mediaQuery(MediaSource* self, const Uid* id, void** object)
{
    return sourceQuery(sourceOf(self, false), id, object);
}

static uint32_t mediaAddRef(MediaSource* self)
{
    return (uint32_t)++sourceOf(self, false)->references;
}

static uint32_t mediaRelease(MediaSource* self)
{
    return (uint32_t)--sourceOf(self, false)->references;
}

static Result mediaPath(MediaSource* self, Unit* path)
{
    CMediaSource* source = sourceOf(self, false);
    ++source->pathsGiven;
    storeText(source->file, path);
    return kOk;
}

static Result notImplemented(MediaSource* self)
{
    (void)self;
    return kNotImplemented;
}

static Result pathQuery(HostPath* self, const Uid* id, void** object)
{
    return sourceQuery(sourceOf(self, true), id, object);
}

static uint32_t pathAddRef(HostPath* self)
{
    return (uint32_t)++sourceOf(self, true)->references;
}

static uint32_t pathRelease(HostPath* self)
{
    return (uint32_t)--sourceOf(self, true)->references;
}

static Result pathReserved(HostPath* self)
{
    (void)self;
    return kNotImplemented;
}

/* The extension goes out without a dot and does not depend on the file's name. This is what makes
   the program pass for a video until its content is read. */
static Result pathExtension(HostPath* self, Unit* extension)
{
    ++sourceOf(self, true)->extensionsGiven;
    storeText("mp4", extension);
    return kOk;
}

/* mediaPath stands in slots 3 and 6, so pathsGiven rises whichever of the two the module calls. */
static const MediaSourceTable kMediaSourceTable = {mediaQuery,     mediaAddRef,    mediaRelease, mediaPath,
                                                   notImplemented, notImplemented, mediaPath};
static const HostPathTable kHostPathTable = {pathQuery,
                                             pathAddRef,
                                             pathRelease,
                                             {pathReserved, pathReserved, pathReserved, pathReserved, pathReserved,
                                              pathReserved, pathReserved, pathReserved, pathReserved, pathReserved,
                                              pathReserved, pathReserved, pathReserved},
                                             pathExtension};

/* The walk through the module. */

static void checkObject(Unknown* object, const char* name)
{
    const Uid unknownId = uidOf("00000000-0000-0000-C000-000000000046");
    const Uid noSuchId = uidOf("D1F0E5C4-1B2A-4C3D-9E8F-7A6B5C4D3E2F");
    /* Points to itself, a value that is neither NULL nor the object, so a query that leaves it
       untouched is noticed. */
    void* answer = &answer;

    /* The caller holds one reference, so the count after addRef is at least 2, and release has to
       answer one less. */
    const uint32_t raised = object->table->addRef(object);
    check(raised >= 2 && object->table->release(object) == raised - 1, name, raised);
    /* The object must have come from a query for IUnknown, or have its IUnknown at the same
       address; another pointer counts as a failure. The details 0, 1 and 2 tell the three queries
       apart in the report. */
    check(object->table->queryInterface(object, &unknownId, &answer) == kOk && answer == object, name, 0);
    if (answer == object)
        object->table->release(object);
    /* A refusal has to clear the pointer too, as a host may look at that alone. */
    check(object->table->queryInterface(object, &noSuchId, &answer) == kNoInterface && answer == NULL, name, 1);
    check(object->table->queryInterface(object, &unknownId, NULL) == kInvalidArgument, name, 2);
}

static void checkClasses(Factory* factory)
{
    const Uid unknownId = uidOf("00000000-0000-0000-C000-000000000046");
    const int32_t count = factory->table->countClasses(factory);
    check(count > 0 && count < 64, "the module offers a few classes", count);

    for (int32_t index = 0; index < count; ++index) {
        ClassInfo plain;
        ClassInfoExtended info;
        ClassInfoWide wide;
        /* Filled with ones so that a text without its terminator is not hidden by zeros that
           happened to be there. */
        memset(&wide, 0xFF, sizeof wide);
        check(factory->table->getClassInfo(factory, index, &plain) == kOk, "getClassInfo", index);
        check(factory->table->getClassInfo2(factory, index, &info) == kOk, "getClassInfo2", index);
        check(factory->table->getClassInfoUnicode(factory, index, &wide) == kOk, "getClassInfoUnicode", index);
        check(isTerminated(info.base.name, sizeof info.base.name) && info.base.name[0] != 0 &&
                  isTerminated(info.version, sizeof info.version) &&
                  isTerminated(info.base.category, sizeof info.base.category),
              "the class's texts are terminated", index);
        /* Compares all 116 bytes, also those behind the terminators, so the module must fill the
           rest of each text field alike in both calls. */
        check(memcmp(&plain, &info.base, sizeof plain) == 0, "both records begin alike", index);
        check(sameId(&wide.classId, &info.base.classId) && wide.cardinality == info.base.cardinality &&
                  wide.classFlags == info.classFlags && strcmp(wide.category, info.base.category) == 0,
              "the wide record describes the same class", index);
        check(sameAsciiText(wide.name, 64, info.base.name) && sameAsciiText(wide.version, 64, info.version),
              "the wide record holds the same texts", index);

        Unknown* object = NULL;
        /* Each class has to offer IUnknown. The reference that comes with the object is this
           function's and is released below, after checkObject has put the count back. */
        const Result made = factory->table->createInstance(factory, &info.base.classId, &unknownId, (void**)&object);
        check(made == kOk && object != NULL, info.base.name, (long long)made);
        if (object) {
            checkObject(object, info.base.name);
            object->table->release(object);
        }
    }

    ClassInfo outside;
    check(factory->table->getClassInfo(factory, -1, &outside) == kInvalidArgument, "a negative index", -1);
    /* Valid indexes run from 0 to count - 1, so count itself is the first one outside. */
    check(factory->table->getClassInfo(factory, count, &outside) == kInvalidArgument, "an index past the end", count);
    const Uid noSuchClass = uidOf("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    void* nothing = &nothing;
    check(factory->table->createInstance(factory, &noSuchClass, &unknownId, &nothing) == kNoInterface &&
              nothing == NULL,
          "an unknown class is refused with a null object", 0);
}

/* Takes one file handler through its life: canOpen before initialize, initialize, a file it must
   refuse, terminate, release. The order matters, since canOpen is expected to answer differently
   before and after initialize. */
static void checkFileHandler(Factory* factory, const char* ownPath)
{
    const Uid fileHandlerClass = uidOf("30DBC086-5898-4DD1-BA6B-BA13756AEADE");
    const Uid fileHandlerId = uidOf("A6A23DCE-E052-4BD6-A458-87B46E959966");
    const Uid statusId = uidOf("13BF9ACD-509D-472E-8C99-C4A52AA71003");
    const Uid hostedId = uidOf("22888DDB-156E-45AE-8358-B34808190625");

    FileHandler* handler = NULL;
    check(factory->table->createInstance(factory, &fileHandlerClass, &fileHandlerId, (void**)&handler) == kOk &&
              handler,
          "the file handler is made", 0);
    if (!handler)
        return;
    /* Starts with one reference, the host's own. The object lives on this stack frame, so the
       module may not use it after the function returns. */
    CMediaSource file = {&kMediaSourceTable, &kHostPathTable, 1, 0, 0, ownPath};
    MediaSource* source = (MediaSource*)&file.source;
    /* A failure here and not kFalse: the handler cannot judge the file yet, which differs from
       having judged it and said no. */
    check(handler->table->canOpen(handler, source) == kFailed, "canOpen fails before initialize", 0);

    FileHandlerStatus* status = NULL;
    /* The result is not looked at; status began as NULL and stays so if the query is refused. */
    handler->table->queryInterface(handler, &statusId, (void**)&status);
    check(status && status->table->getStatus(status) == kOk, "the handler's status", 0);
    if (status)
        status->table->release(status);

    HostedComponent* hosted = NULL;
    handler->table->queryInterface(handler, &hostedId, (void**)&hosted);
    check(hosted != NULL, "the handler is a hosted component", 0);
    if (hosted) {
        BareContext context = {&kContextTable, 1, 0};
        const Result started = hosted->table->initialize(hosted, (Unknown*)&context);
        /* Both success codes will do, for the context refuses every service that is asked of it. */
        check(started == kOk || started == kFalse, "initialize without host services", (long long)started);
        check(context.questions > 0, "the module asks the host's context for its services", context.questions);

        const Result opened = handler->table->canOpen(handler, source);
        check(opened == kFalse, "a file that is no video cannot be opened", (long long)opened);
        check(handler->table->getMediaInfo(handler, source) == NULL, "nor described", 0);
        /* Both counters must have moved. The detail packs them into one number: two paths and one
           extension print as 201. */
        check(file.pathsGiven > 0 && file.extensionsGiven > 0, "the module asks the source for path and extension",
              file.pathsGiven * 100 + file.extensionsGiven);
        /* Checked before terminate, so the module may not put off the release of the source until
           then. */
        check(file.references == 1, "the module gives back every reference to the source", file.references);

        check(hosted->table->terminate(hosted) == kOk, "terminate", 0);
        hosted->table->release(hosted);
        /* The handler is still alive here, held by the first reference. The module therefore has
           to let go of the context in terminate and not only when the object ends. */
        check(context.references == 1, "the module gives back every reference to the context", context.references);
    }
    /* All other references were given back above, so 0 also shows that the module holds none to
       its own object. */
    check(handler->table->release(handler) == 0, "the last release ends the handler", 0);
}

/* Exits with 2 if the argument is missing, with 1 if the module cannot be loaded or a check
   failed, and with 0 otherwise, so a test runner can go by the exit code. */
int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s MODULE\n", argv[0]);
        return 2;
    }
    void* module = openModule(argv[1]);
    if (!module) {
        fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    const ModuleEntry init = (ModuleEntry)findExport(module, "InitDll");
    const ModuleEntry exit = (ModuleEntry)findExport(module, "ExitDll");
    const GetFactory getFactory = (GetFactory)findExport(module, "GetPluginFactory");
    check(init && exit && getFactory, "the three exports", 0);
    if (!init || !exit || !getFactory)
        return 1;

    check(init(), "InitDll", 0);
    /* Both calls have to answer the same pointer, and each brings a reference of its own; the two
       releases further down match them. */
    Factory* factory = getFactory();
    Factory* again = getFactory();
    check(factory != NULL && again == factory, "GetPluginFactory answers the one factory", 0);
    if (factory) {
        const Uid wideId = uidOf("4555A2AB-C123-4E57-9B12-291036878931");
        Factory* wide = NULL;
        /* Compares pointers as well, because the calls below go on using factory with the full
           table. */
        check(factory->table->queryInterface(factory, &wideId, (void**)&wide) == kOk && wide == factory,
              "the factory is also the wide factory", 0);
        if (wide)
            wide->table->release(wide);
        checkObject((Unknown*)factory, "the factory");

        FactoryInfo info;
        /* As in checkClasses, the ones make sure that the terminators come from the module. */
        memset(&info, 0xFF, sizeof info);
        check(factory->table->getFactoryInfo(factory, &info) == kOk && info.vendor[0] != 0 &&
                  isTerminated(info.vendor, sizeof info.vendor) && isTerminated(info.url, sizeof info.url) &&
                  isTerminated(info.email, sizeof info.email),
              "the factory describes its vendor", 0);

        checkClasses(factory);
        /* argv[0] names the running program, a file that exists but holds no video. */
        checkFileHandler(factory, argv[0]);
        again->table->release(again);
        factory->table->release(factory);
    }
    /* Comes after the last release, so no object of the module is in use when it shuts down. */
    check(exit(), "ExitDll", 0);
    /* The one InitDll has been matched already, so another ExitDll must answer false. */
    check(!exit(), "an ExitDll without its InitDll", 0);
    /* The tables and functions lie in the module's memory, so nothing may be called through them
       from here on. */
    closeModule(module);

    printf("%d passed, %d failed\n", checks - failures, failures);
    return failures == 0 ? 0 : 1;
}
