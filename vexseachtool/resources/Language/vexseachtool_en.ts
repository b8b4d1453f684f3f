<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>QAffirmDialog</name>
    <message>
        <source>TIP</source>
        <translation>TIP</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>QDeviceList</name>
    <message>
        <source>Device Online</source>
        <translation>Device Online</translation>
    </message>
    <message>
        <source>Device Offline</source>
        <translation>Device Offline</translation>
    </message>
</context>
<context>
    <name>QVexAbout</name>
    <message>
        <source>QVexAbout</source>
        <translation>QVexAbout</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>verssion</source>
        <translation>verssion</translation>
    </message>
    <message>
        <source>Verssion: </source>
        <translation>Verssion: </translation>
    </message>
    <message>
        <source>Release date: </source>
        <translation>Release date: </translation>
    </message>
</context>
<context>
    <name>QVexTipDialog</name>
    <message>
        <source>TIP</source>
        <translation>TIP</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source> The window automatically closes)</source>
        <translation> The window automatically closes)</translation>
    </message>
</context>
<context>
    <name>QVexSettingDialog</name>
    <message>
        <source>Failed to read the device parameters</source>
        <translation>Failed to read the device parameters</translation>
    </message>
</context>
<context>
    <name>QVexDHCPDialog</name>
    <message>
        <source>QVexDHCPDialog</source>
        <translation>QVexDHCPDialog</translation>
    </message>
    <message>
        <source>DHCP Set</source>
        <translation>DHCP Set</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Modified DHCP successfully</source>
        <translation>Modified DHCP successfully</translation>
    </message>
    <message>
        <source>Modified DHCP failure</source>
        <translation>Modified DHCP failure</translation>
    </message>
</context>
<context>
    <name>QVexIPAdaptiveDialog</name>
    <message>
        <source>QVexIPAdaptiveDialog</source>
        <translation>QVexIPAdaptiveDialog</translation>
    </message>
    <message>
        <source>IP adaptive Set</source>
        <translation>IP adaptive Set</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Modify IP adaptive success</source>
        <translation>Modify IP adaptive success</translation>
    </message>
    <message>
        <source>Modify IP adaptive failure</source>
        <translation>Modify IP adaptive failure</translation>
    </message>
</context>
<context>
    <name>QVexPTZDialog</name>
    <message>
        <source>QVexPTZDialog</source>
        <translation>QVexPTZDialog</translation>
    </message>
    <message>
        <source>PTZ Set</source>
        <translation>PTZ Set</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>set PTZ settings successfully</source>
        <translation>set PTZ settings successfully</translation>
    </message>
    <message>
        <source>Failed to set PTZ settings</source>
        <translation>Failed to set PTZ settings</translation>
    </message>
</context>
<context>
    <name>QVexTipWindowDialog</name>
    <message>
        <source>QVexTipWindowDialog</source>
        <translation>QVexTipWindowDialog</translation>
    </message>
    <message>
        <source>VSearch</source>
        <translation>VSearch</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>please select some devices first</source>
        <translation>please select some devices first</translation>
    </message>
</context>
<context>
    <name>QVexChannelSetting</name>
    <message>
        <source>QVexChannelSetting</source>
        <translation>QVexChannelSetting</translation>
    </message>
    <message>
        <source>coding parameter</source>
        <translation>coding parameter</translation>
    </message>
    <message>
        <source>Master stream</source>
        <translation>Master stream</translation>
    </message>
    <message>
        <source>slave stream</source>
        <translation>slave stream</translation>
    </message>
    <message>
        <source>Slave stream</source>
        <translation>Slave stream</translation>
    </message>
    <message>
        <source>VideoCode</source>
        <translation>VideoCode</translation>
    </message>
    <message>
        <source>H264</source>
        <translation>H264</translation>
    </message>
    <message>
        <source>H265</source>
        <translation>H265</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Interval</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>FPS</source>
        <translation>FPS</translation>
    </message>
    <message>
        <source>BPS</source>
        <translation>BPS</translation>
    </message>
    <message>
        <source>BR Mode</source>
        <translation>BR Mode</translation>
    </message>
    <message>
        <source>CBR</source>
        <translation>CBR</translation>
    </message>
    <message>
        <source>VBR</source>
        <translation>VBR</translation>
    </message>
    <message>
        <source>(1~360)</source>
        <translation>(1~360)</translation>
    </message>
    <message>
        <source>(1~25)</source>
        <translation>(1~25)</translation>
    </message>
    <message>
        <source>(1~15)</source>
        <translation>(1~15)</translation>
    </message>
    <message>
        <source>(32~8192)</source>
        <translation>(32~8192)</translation>
    </message>
    <message>
        <source>(32~1024)</source>
        <translation>(32~1024)</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Modify vedio information successfully</source>
        <translation>Modify vedio information successfully</translation>
    </message>
    <message>
        <source>Failed to modify the video</source>
        <translation>Failed to modify the video</translation>
    </message>
    <message>
        <source>Modified video successfully</source>
        <translation>Modified video successfully</translation>
    </message>
    <message>
        <source>Failed to modify video information</source>
        <translation>Failed to modify video information</translation>
    </message>
    <message>
        <source>%1: %2 must be from %3 to %4</source>
        <translation>%1: %2 must be from %3 to %4</translation>
    </message>
</context>
<context>
    <name>QVexAudioSetting</name>
    <message>
        <source>QVexAudioSetting</source>
        <translation>QVexAudioSetting</translation>
    </message>
    <message>
        <source>Audio Set</source>
        <translation>Audio Set</translation>
    </message>
    <message>
        <source>AudioMedallion</source>
        <translation>AudioMedallion</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>AudioInputmode</source>
        <translation>AudioInputmode</translation>
    </message>
    <message>
        <source>MIC</source>
        <translation>MIC</translation>
    </message>
    <message>
        <source>LINE-IN</source>
        <translation>LINE-IN</translation>
    </message>
    <message>
        <source>AudioDecode</source>
        <translation>AudioDecode</translation>
    </message>
    <message>
        <source>G711A</source>
        <translation>G711A</translation>
    </message>
    <message>
        <source>G711U</source>
        <translation>G711U</translation>
    </message>
    <message>
        <source>Audio Input</source>
        <translation>Audio Input</translation>
    </message>
    <message>
        <source>Audio input volume</source>
        <translation>Audio input volume</translation>
    </message>
    <message>
        <source>OutputVic</source>
        <translation>OutputVic</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>set audio settings successfully</source>
        <translation>set audio settings successfully</translation>
    </message>
    <message>
        <source>Failed to set audio settings</source>
        <translation>Failed to set audio settings</translation>
    </message>
</context>
<context>
    <name>QVexGuoBiaoCfgDialog</name>
    <message>
        <source>QVexGuoBiaoCfgDialog</source>
        <translation>QVexGuoBiaoCfgDialog</translation>
    </message>
    <message>
        <source>GuoBiao</source>
        <translation>GuoBiao</translation>
    </message>
    <message>
        <source>Enabled:</source>
        <translation>Enabled:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>administrative:</source>
        <translation>administrative:</translation>
    </message>
    <message>
        <source>SIP Ip address:</source>
        <translation>SIP Ip address:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Unit type:</source>
        <translation>Unit type:</translation>
    </message>
    <message>
        <source>Device ID:</source>
        <translation>Device ID:</translation>
    </message>
    <message>
        <source>Call ID:</source>
        <translation>Call ID:</translation>
    </message>
    <message>
        <source>Register Interval(s):</source>
        <translation>Register Interval(s):</translation>
    </message>
    <message>
        <source>Heartbeat Interval(s):</source>
        <translation>Heartbeat Interval(s):</translation>
    </message>
    <message>
        <source>Approve User name:</source>
        <translation>Approve User name:</translation>
    </message>
    <message>
        <source>User name:</source>
        <translation>User name:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Modify Ethernet National standard customization parameters</source>
        <translation>Modify Ethernet National standard customization parameters</translation>
    </message>
    <message>
        <source>Failed to modify National standard customization parameters</source>
        <translation>Failed to modify National standard customization parameters</translation>
    </message>
    <message>
        <source>%1 must not hold a blank, ";" or "#"</source>
        <translation>%1 must not hold a blank, ";" or "#"</translation>
    </message>
</context>
<context>
    <name>QVexHumanSetting</name>
    <message>
        <source>QVexHumanSetting</source>
        <translation>QVexHumanSetting</translation>
    </message>
    <message>
        <source>HumanSetting</source>
        <translation>HumanSetting</translation>
    </message>
    <message>
        <source>HDetect</source>
        <translation>HDetect</translation>
    </message>
    <message>
        <source>HF Detect</source>
        <translation>HF Detect</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Set the humanoid setting successfully</source>
        <translation>Set the humanoid setting successfully</translation>
    </message>
    <message>
        <source>Failed to set up humanoid settings</source>
        <translation>Failed to set up humanoid settings</translation>
    </message>
</context>
<context>
    <name>VexSeachToolClass</name>
    <message>
        <source>VexSeachTool</source>
        <translation>VexSeachTool</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>About</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Set IP</source>
        <translation>Set IP</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Factory</source>
        <translation>Factory</translation>
    </message>
    <message>
        <source>Video Set</source>
        <translation>Video Set</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>Maintain</source>
        <translation>Maintain</translation>
    </message>
    <message>
        <source>List</source>
        <translation>List</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>Tool</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>User:</translation>
    </message>
    <message>
        <source>Code:</source>
        <translation>Code:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>All:</source>
        <translation>All:</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Gap:</source>
        <translation>Gap:</translation>
    </message>
    <message>
        <source>5s</source>
        <translation>5s</translation>
    </message>
    <message>
        <source>10s</source>
        <translation>10s</translation>
    </message>
    <message>
        <source>Auto Search</source>
        <translation>Auto Search</translation>
    </message>
    <message>
        <source>SelRev</source>
        <translation>SelRev</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>IP：</source>
        <translation>IP：</translation>
    </message>
    <message>
        <source>Mask：</source>
        <translation>Mask：</translation>
    </message>
    <message>
        <source>Gateway：</source>
        <translation>Gateway：</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Name：</source>
        <translation>Name：</translation>
    </message>
    <message>
        <source>LT</source>
        <translation>LT</translation>
    </message>
    <message>
        <source>RT</source>
        <translation>RT</translation>
    </message>
    <message>
        <source>LB</source>
        <translation>LB</translation>
    </message>
    <message>
        <source>RB</source>
        <translation>RB</translation>
    </message>
    <message>
        <source>BPS</source>
        <translation>BPS</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Device Type:</source>
        <translation>Device Type:</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>Device Name:</translation>
    </message>
    <message>
        <source>HF Detect:</source>
        <translation>HF Detect:</translation>
    </message>
    <message>
        <source>HDetect:</source>
        <translation>HDetect:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Cameras</source>
        <translation>Cameras</translation>
    </message>
    <message>
        <source>Recorders</source>
        <translation>Recorders</translation>
    </message>
    <message>
        <source>ONVIF devices</source>
        <translation>ONVIF devices</translation>
    </message>
</context>
<context>
    <name>VexSeachTool</name>
    <message>
        <source>Telmaro Search Tool </source>
        <translation>Telmaro Search Tool </translation>
    </message>
    <message>
        <source>Pemora high-tech amber sky series configuration tools </source>
        <translation>Pemora high-tech amber sky series configuration tools </translation>
    </message>
    <message>
        <source>Search Tool </source>
        <translation>Search Tool </translation>
    </message>
    <message>
        <source>Set DHCP</source>
        <translation>Set DHCP</translation>
    </message>
    <message>
        <source>Set Ip Adaptive</source>
        <translation>Set Ip Adaptive</translation>
    </message>
    <message>
        <source>Set Audio</source>
        <translation>Set Audio</translation>
    </message>
    <message>
        <source>Sync Time</source>
        <translation>Sync Time</translation>
    </message>
    <message>
        <source>Set User</source>
        <translation>Set User</translation>
    </message>
    <message>
        <source>Set supplementary light</source>
        <translation>Set supplementary light</translation>
    </message>
    <message>
        <source>Sound Alarm</source>
        <translation>Sound Alarm</translation>
    </message>
    <message>
        <source>PTZ Customization</source>
        <translation>PTZ Customization</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>LeftTop</source>
        <translation>LeftTop</translation>
    </message>
    <message>
        <source>LeftBottom</source>
        <translation>LeftBottom</translation>
    </message>
    <message>
        <source>RightTop</source>
        <translation>RightTop</translation>
    </message>
    <message>
        <source>RightBottom</source>
        <translation>RightBottom</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>BPS</source>
        <translation>BPS</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Determine system shutdown?</source>
        <translation>Determine system shutdown?</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>NVR does not support this function</source>
        <translation>NVR does not support this function</translation>
    </message>
    <message>
        <source>ONVIF does not support this function</source>
        <translation>ONVIF does not support this function</translation>
    </message>
    <message>
        <source>Modify the language successfully, restart the program to take effect, whether to restart immediately?</source>
        <translation>Modify the language successfully, restart the program to take effect, whether to restart immediately?</translation>
    </message>
    <message>
        <source>A new device is found</source>
        <translation>A new device is found</translation>
    </message>
</context>
</TS>
