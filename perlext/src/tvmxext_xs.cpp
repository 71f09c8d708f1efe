// Perl glue of TVMXext: the bootstrap and the five functions.
//
// Dying (croak) leaves the function by a long jump, so no C++ object with a
// destructor may be alive at that point: each function does its work in an
// inner scope and copies the message into a mortal Perl value first.
#include "tvmx_ext.h"

#define PERL_NO_GET_CONTEXT
#include "EXTERN.h"
#include "perl.h"
#include "XSUB.h"

namespace {

// Runs the work of a text function and leaves its result in ST(0); gives the
// message to die with, or null.
template <class Work>
SV* text_result(pTHX_ SV** sp_base, SV* argument, Work&& work) {
    STRLEN length = 0;
    const char* bytes = SvPV(argument, length);
    SV* error = nullptr;
    {
        tvmx_ext::Outcome outcome = work(std::string(bytes, length));
        SV* value = sv_2mortal(newSVpvn(outcome.text.data(), outcome.text.size()));
        if (outcome.ok)
            sp_base[0] = value;
        else
            error = value;
    }
    return error;
}

}  // namespace

#define TVMXEXT_TEXT_FUNCTION(xs_name, work)                                   \
    static XSPROTO(xs_name) {                                                      \
        dXSARGS;                                                               \
        if (items != 1) croak_xs_usage(cv, "s");                               \
        SV* error = text_result(aTHX_ & ST(0), ST(0), work);                   \
        if (error) croak_sv(error);                                            \
        XSRETURN(1);                                                           \
    }

TVMXEXT_TEXT_FUNCTION(XS_TVMXext_convert_utf8_to_local, [](const std::string& s) {
    return tvmx_ext::convert_text(tvmx_ext::Direction::Utf8ToLocal, s);
})
TVMXEXT_TEXT_FUNCTION(XS_TVMXext_convert_local_to_utf8, [](const std::string& s) {
    return tvmx_ext::convert_text(tvmx_ext::Direction::LocalToUtf8, s);
})
TVMXEXT_TEXT_FUNCTION(XS_TVMXext_encrypt_password, [](const std::string& s) { return tvmx_ext::wrap_password(s); })
TVMXEXT_TEXT_FUNCTION(XS_TVMXext_decrypt_password, [](const std::string& s) { return tvmx_ext::unwrap_password(s); })

static XSPROTO(XS_TVMXext_make_mx_dir) {
    dXSARGS;
    if (items != 1) croak_xs_usage(cv, "dir");
    STRLEN length = 0;
    const char* bytes = SvPV(ST(0), length);
    int status = 0;
    {
        status = tvmx_ext::make_directory(std::string(bytes, length));
    }
    if (status != 0) croak("%s", "Error creating directory");
    ST(0) = sv_2mortal(newSViv(0));
    XSRETURN(1);
}

// The interface's handshake checks the module's version ("0.01") against the
// bootstrap argument, else $TVMXext::XS_VERSION, else $TVMXext::VERSION, and
// dies with the interpreter's mismatch message when they differ.
extern "C" XS_EXTERNAL(boot_TVMXext) {
    static const char file[] = "TVMXext.c";
    I32 ax = Perl_xs_handshake(HS_KEY(FALSE, TRUE, "v" PERL_API_VERSION_STRING, XS_VERSION), HS_CXT, file,
                               "v" PERL_API_VERSION_STRING, XS_VERSION);
    newXS_flags("TVMXext::convert_utf8_to_local", XS_TVMXext_convert_utf8_to_local, file, nullptr, 0);
    newXS_flags("TVMXext::convert_local_to_utf8", XS_TVMXext_convert_local_to_utf8, file, nullptr, 0);
    newXS_flags("TVMXext::encrypt_password", XS_TVMXext_encrypt_password, file, nullptr, 0);
    newXS_flags("TVMXext::decrypt_password", XS_TVMXext_decrypt_password, file, nullptr, 0);
    newXS_flags("TVMXext::make_mx_dir", XS_TVMXext_make_mx_dir, file, nullptr, 0);
    Perl_xs_boot_epilog(aTHX_ ax);
}

// The same entry under the name some loaders look for.
extern "C" XS_EXTERNAL(_boot_TVMXext) __attribute__((alias("boot_TVMXext")));
