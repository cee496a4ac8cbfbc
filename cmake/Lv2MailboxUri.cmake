# Run after the framework writes an LV2 bundle's dsp.ttl:
#   cmake -DTTL=path/to/dsp.ttl -DEMAIL=someone@example.org -P Lv2MailboxUri.cmake
#
# The framework writes the maker's e-mail address into foaf:mbox as it is
# given, <someone@example.org>. That is a relative URI, which an LV2 host
# resolves against the bundle (file:///.../someone@example.org); the address
# has to be a mailto: URI. The VST3 factory, from the same setting, wants the
# bare address, so the setting stays bare and the description is corrected.

file (READ "${TTL}" ttl)
string (REPLACE "foaf:mbox <${EMAIL}>" "foaf:mbox <mailto:${EMAIL}>" corrected "${ttl}")

if (NOT corrected STREQUAL ttl)
    file (WRITE "${TTL}" "${corrected}")
endif()
