<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QAffirmDialog</name>
    <message>
        <source>TIP</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>QDeviceList</name>
    <message>
        <source>Device Online</source>
        <translation>设备在线</translation>
    </message>
    <message>
        <source>Device Offline</source>
        <translation>设备离线</translation>
    </message>
</context>
<context>
    <name>QVexAbout</name>
    <message>
        <source>QVexAbout</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>verssion</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Verssion: </source>
        <translation>版本: </translation>
    </message>
    <message>
        <source>Release date: </source>
        <translation>发布日期: </translation>
    </message>
</context>
<context>
    <name>QVexTipDialog</name>
    <message>
        <source>TIP</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source> The window automatically closes)</source>
        <translation> 窗口将自动关闭)</translation>
    </message>
</context>
<context>
    <name>QVexSettingDialog</name>
    <message>
        <source>Failed to read the device parameters</source>
        <translation>读取设备参数失败</translation>
    </message>
</context>
<context>
    <name>QVexDHCPDialog</name>
    <message>
        <source>QVexDHCPDialog</source>
        <translation>DHCP设置</translation>
    </message>
    <message>
        <source>DHCP Set</source>
        <translation>DHCP设置</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Modified DHCP successfully</source>
        <translation>修改DHCP成功</translation>
    </message>
    <message>
        <source>Modified DHCP failure</source>
        <translation>修改DHCP失败</translation>
    </message>
</context>
<context>
    <name>QVexIPAdaptiveDialog</name>
    <message>
        <source>QVexIPAdaptiveDialog</source>
        <translation>IP自适应设置</translation>
    </message>
    <message>
        <source>IP adaptive Set</source>
        <translation>IP自适应设置</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Modify IP adaptive success</source>
        <translation>修改IP自适应成功</translation>
    </message>
    <message>
        <source>Modify IP adaptive failure</source>
        <translation>修改IP自适应失败</translation>
    </message>
</context>
<context>
    <name>QVexPTZDialog</name>
    <message>
        <source>QVexPTZDialog</source>
        <translation>云台设置</translation>
    </message>
    <message>
        <source>PTZ Set</source>
        <translation>云台设置</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>set PTZ settings successfully</source>
        <translation>设置云台成功</translation>
    </message>
    <message>
        <source>Failed to set PTZ settings</source>
        <translation>设置云台失败</translation>
    </message>
</context>
<context>
    <name>QVexTipWindowDialog</name>
    <message>
        <source>QVexTipWindowDialog</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>VSearch</source>
        <translation>VSearch</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>please select some devices first</source>
        <translation>请先选择设备</translation>
    </message>
</context>
<context>
    <name>QVexSupLight</name>
    <message>
        <source>QVexSupLight</source>
        <translation>补光灯设置</translation>
    </message>
    <message>
        <source>Custom parameters</source>
        <translation>自定义参数</translation>
    </message>
    <message>
        <source>Light type</source>
        <translation>灯板类型</translation>
    </message>
    <message>
        <source>Pure infrared</source>
        <translation>纯红外</translation>
    </message>
    <message>
        <source>Pure white light</source>
        <translation>纯白光</translation>
    </message>
    <message>
        <source>Dual light source</source>
        <translation>双光源</translation>
    </message>
    <message>
        <source>Photosensitive type</source>
        <translation>光敏类型</translation>
    </message>
    <message>
        <source>Hard photosensitive</source>
        <translation>硬光敏</translation>
    </message>
    <message>
        <source>Soft photosensitive</source>
        <translation>软光敏</translation>
    </message>
    <message>
        <source>Photosensitive read value</source>
        <translation>光敏读取值</translation>
    </message>
    <message>
        <source>Read low</source>
        <translation>读低</translation>
    </message>
    <message>
        <source>Read high</source>
        <translation>读高</translation>
    </message>
    <message>
        <source>White light control</source>
        <translation>白光灯控制</translation>
    </message>
    <message>
        <source>High level light</source>
        <translation>高电平亮</translation>
    </message>
    <message>
        <source>Low level light</source>
        <translation>低电平亮</translation>
    </message>
    <message>
        <source>Infrared light control</source>
        <translation>红外灯控制</translation>
    </message>
    <message>
        <source>Light setting</source>
        <translation>灯光设置</translation>
    </message>
    <message>
        <source>Light pattern</source>
        <translation>灯光模式</translation>
    </message>
    <message>
        <source>light pattern</source>
        <translation>灯光模式</translation>
    </message>
    <message>
        <source>Infrared mode</source>
        <translation>红外模式</translation>
    </message>
    <message>
        <source>Full Color Mode</source>
        <translation>全彩模式</translation>
    </message>
    <message>
        <source>Smart dual light</source>
        <translation>智能双光</translation>
    </message>
    <message>
        <source>Light switch</source>
        <translation>灯光切换</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Timing</source>
        <translation>定时</translation>
    </message>
    <message>
        <source>Night time</source>
        <translation>夜间时段</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Reading Device Information</source>
        <translation>读取设备信息</translation>
    </message>
    <message>
        <source>The device does not support the dual light source function or the device is updating the dual light source configuration</source>
        <translation>设备不支持双光源功能或设备正在更新双光源配置</translation>
    </message>
    <message>
        <source>Set the fill light setting successfully</source>
        <translation>设置补光灯成功</translation>
    </message>
    <message>
        <source>Failed to set fill light settings</source>
        <translation>设置补光灯失败</translation>
    </message>
</context>
<context>
    <name>QVexSoundLightDialog</name>
    <message>
        <source>QVexSoundLightDialog</source>
        <translation>声音报警</translation>
    </message>
    <message>
        <source>SoundLight</source>
        <translation>声音报警</translation>
    </message>
    <message>
        <source>Sound Enabled:</source>
        <translation>声音使能:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开启</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Sound type:</source>
        <translation>声音类型:</translation>
    </message>
    <message>
        <source>Siren</source>
        <translation>警笛</translation>
    </message>
    <message>
        <source>Barking</source>
        <translation>狗叫</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Modified Sound Alarm successfully</source>
        <translation>修改声音报警成功</translation>
    </message>
    <message>
        <source>Modified Sound Alarm failure</source>
        <translation>修改声音报警失败</translation>
    </message>
</context>
<context>
    <name>VexSeachToolClass</name>
    <message>
        <source>VexSeachTool</source>
        <translation>搜索工具</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>Chinese</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Set IP</source>
        <translation>设置IP</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>升级</translation>
    </message>
    <message>
        <source>Factory</source>
        <translation>恢复出厂</translation>
    </message>
    <message>
        <source>Video Set</source>
        <translation>视频设置</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>重启</translation>
    </message>
    <message>
        <source>Maintain</source>
        <translation>维护</translation>
    </message>
    <message>
        <source>List</source>
        <translation>列表</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>User:</source>
        <translation>用户:</translation>
    </message>
    <message>
        <source>Code:</source>
        <translation>密码:</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>类型:</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message>
        <source>All:</source>
        <translation>共:</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>台设备</translation>
    </message>
    <message>
        <source>Gap:</source>
        <translation>间隔:</translation>
    </message>
    <message>
        <source>5s</source>
        <translation>5秒</translation>
    </message>
    <message>
        <source>10s</source>
        <translation>10秒</translation>
    </message>
    <message>
        <source>Auto Search</source>
        <translation>自动搜索</translation>
    </message>
    <message>
        <source>SelRev</source>
        <translation>反选</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>IP：</source>
        <translation>IP：</translation>
    </message>
    <message>
        <source>Mask：</source>
        <translation>掩码：</translation>
    </message>
    <message>
        <source>Gateway：</source>
        <translation>网关：</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Name：</source>
        <translation>名称：</translation>
    </message>
    <message>
        <source>LT</source>
        <translation>左上</translation>
    </message>
    <message>
        <source>RT</source>
        <translation>右上</translation>
    </message>
    <message>
        <source>LB</source>
        <translation>左下</translation>
    </message>
    <message>
        <source>RB</source>
        <translation>右下</translation>
    </message>
    <message>
        <source>BPS</source>
        <translation>码率</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Device Type:</source>
        <translation>设备类型:</translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation>设备名称:</translation>
    </message>
    <message>
        <source>HF Detect:</source>
        <translation>人形检测:</translation>
    </message>
    <message>
        <source>HDetect:</source>
        <translation>人脸检测:</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>开</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关</translation>
    </message>
    <message>
        <source>Cameras</source>
        <translation>摄像机</translation>
    </message>
    <message>
        <source>Recorders</source>
        <translation>录像机</translation>
    </message>
    <message>
        <source>ONVIF devices</source>
        <translation>ONVIF设备</translation>
    </message>
</context>
<context>
    <name>VexSeachTool</name>
    <message>
        <source>Telmaro Search Tool </source>
        <translation>Telmaro 搜索工具 </translation>
    </message>
    <message>
        <source>Pemora high-tech amber sky series configuration tools </source>
        <translation>Pemora 高科琥珀天空系列配置工具 </translation>
    </message>
    <message>
        <source>Search Tool </source>
        <translation>搜索工具 </translation>
    </message>
    <message>
        <source>Set DHCP</source>
        <translation>设置DHCP</translation>
    </message>
    <message>
        <source>Set Ip Adaptive</source>
        <translation>设置IP自适应</translation>
    </message>
    <message>
        <source>Set Audio</source>
        <translation>设置音频</translation>
    </message>
    <message>
        <source>Sync Time</source>
        <translation>同步时间</translation>
    </message>
    <message>
        <source>Set User</source>
        <translation>设置用户</translation>
    </message>
    <message>
        <source>Set supplementary light</source>
        <translation>设置补光灯</translation>
    </message>
    <message>
        <source>Sound Alarm</source>
        <translation>声音报警</translation>
    </message>
    <message>
        <source>PTZ Customization</source>
        <translation>云台定制</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>LeftTop</source>
        <translation>左上</translation>
    </message>
    <message>
        <source>LeftBottom</source>
        <translation>左下</translation>
    </message>
    <message>
        <source>RightTop</source>
        <translation>右上</translation>
    </message>
    <message>
        <source>RightBottom</source>
        <translation>右下</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>BPS</source>
        <translation>码率</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Determine system shutdown?</source>
        <translation>确定关闭系统吗?</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>隐藏</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>NVR does not support this function</source>
        <translation>NVR不支持此功能</translation>
    </message>
    <message>
        <source>ONVIF does not support this function</source>
        <translation>ONVIF不支持此功能</translation>
    </message>
    <message>
        <source>Modify the language successfully, restart the program to take effect, whether to restart immediately?</source>
        <translation>修改语言成功，重启程序后生效，是否立即重启？</translation>
    </message>
    <message>
        <source>A new device is found</source>
        <translation>发现新设备</translation>
    </message>
    <message>
        <source>The device does not support the dual light source function or the device is updating the dual light source configuration</source>
        <translation>设备不支持双光源功能或设备正在更新双光源配置</translation>
    </message>
    <message>
        <source>The device has no dual light source function</source>
        <translation>设备没有双光源功能</translation>
    </message>
    <message>
        <source>The device does not support setting sound alarm</source>
        <translation>设备不支持设置声音报警</translation>
    </message>
    <message>
        <source>The device is offline</source>
        <translation>设备离线</translation>
    </message>
</context>
</TS>
