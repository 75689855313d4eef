// A library whose writable data no one touches after it is loaded: 64 KiB of initialised data
// and 256 KiB of zeroed data, for the audit module's test.
extern "C" {
__attribute__((visibility("default"))) char corvanta_prefault_probe_data[64 * 1024] = {1};
__attribute__((visibility("default"))) char corvanta_prefault_probe_zeroed[256 * 1024];
}
